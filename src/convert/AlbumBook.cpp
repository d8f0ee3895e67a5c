/*
 * Counts down the rows still to end in each album, so that the call ending the last one can report
 * the album, unless one of its rows was cancelled. Rows are registered with expect before ended is
 * called for them.
 */
#include "convert/AlbumBook.h"

namespace sw::convert {

void AlbumBook::clear()
{
    m_keyOf.clear();
    m_left.clear();
    m_broken.clear();
    m_level.clear();
}

void AlbumBook::expect(const QString& input, const QString& key)
{
    if (m_keyOf.contains(input))
        return;
    m_keyOf.insert(input, key);
    ++m_left[key];
}

std::optional<double> AlbumBook::levelOf(const QString& input) const
{
    const auto key = m_keyOf.constFind(input);
    if (key == m_keyOf.constEnd())
        return std::nullopt;
    const auto level = m_level.constFind(*key);
    if (level == m_level.constEnd())
        return std::nullopt;
    return *level;
}

// Ending a row also drops its link to the album, so levelOf finds nothing for it afterwards. Rows
// that end in error still count towards a whole album.
std::optional<QString> AlbumBook::ended(const QString& input, RowOutcome outcome)
{
    const auto found = m_keyOf.find(input);
    if (found == m_keyOf.end())
        return std::nullopt;
    const QString key = *found;
    m_keyOf.erase(found);  // a row ends once; a second report of it changes nothing
    if (outcome == RowOutcome::Cancelled)
        m_broken.insert(key);
    auto left = m_left.find(key);
    if (left == m_left.end() || --*left > 0)
        return std::nullopt;
    m_left.erase(left);
    if (m_broken.contains(key))
        return std::nullopt;
    return key;
}

} // namespace sw::convert
