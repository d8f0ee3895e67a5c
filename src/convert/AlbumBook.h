#pragma once
// The albums of a run, known before its first row starts: which rows make each album, so the
// album's values go into its outputs as soon as its last row has ended (not when the whole run
// ends), and, with album normalisation, each album's loudness measured beforehand, so every
// track of it gets the same gain.
#include "convert/ConverterApi.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace sw::convert {

class AlbumBook {
public:
    void clear();
    // A row the run sets out to convert belongs to the album `key`.
    void expect(const QString& input, const QString& key);
    // The album of an expected row; empty for a row the run did not expect.
    QString keyOf(const QString& input) const { return m_keyOf.value(input); }
    // The loudness (LUFS) the album of `input` is levelled from, when it was measured.
    void setLevel(const QString& key, double lufs) { m_level.insert(key, lufs); }
    std::optional<double> levelOf(const QString& input) const;
    // A row ended as `outcome`. Returns its album's key when that was the album's last row and
    // the album is whole (no row of it was cancelled); an album is told so only once.
    std::optional<QString> ended(const QString& input, RowOutcome outcome);

private:
    QHash<QString, QString> m_keyOf;   // input -> album
    QHash<QString, int> m_left;        // album -> rows not ended yet
    QSet<QString> m_broken;            // albums with a cancelled row
    QHash<QString, double> m_level;    // album -> loudness to level from
};

} // namespace sw::convert
