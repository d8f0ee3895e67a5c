#pragma once
// Telling a damaged source from a whole one after its conversion: the decoder skipped data, or
// the audio delivered fell short of the length the row was listed with. Judged on the worker
// thread from the decode report; put into words on the window's thread, where the language
// files are read.
#include "engine/bass.h"

#include <QString>
#include <QStringList>

namespace sw::convert {

struct InputDamage {
    bool damaged = false;
    unsigned errors = 0;             // decoding errors
    double firstErrorSeconds = -1.0; // where the first lay; -1 when none
    double missingSeconds = 0.0;     // how much shorter than the stated length; 0 when not
    QStringList messages;            // what the decoder said (the first few, distinct)
    unsigned messageCount = 0;
    QString firstErrorMessage;       // what the decoder said first, as an error ("flac: invalid residual")
    bool failsRow = false;           // "damaged input is an error" made the row fail for it
};

// A whole file may still come out a little short or long of its stated length: encoder delay
// and padding, a length rounded to whole packets, a synthesiser's last tick. Only more than this
// counts as lost.
constexpr double kMinMissingSeconds = 0.5;
constexpr double kMissingFraction = 0.005;

// Judges a report; a stream that was not read to its end (nothing recorded) is never damaged, and
// decoding errors that begin only once the stated length was delivered (junk after the audio)
// are not counted.
InputDamage assessDecode(const engine::DecodeReport& report);

// "Damaged input: 14 decoding errors from 02:31 (flac: invalid residual); 1 min 58 s shorter than
// its length", in the current language (the decoder's own words stay as it said them), on one
// line. Empty when the input is not damaged.
QString damageNoteText(const InputDamage& damage);

// Appends the damage to the error log: one line naming the file, then what the decoder said.
// `writtenTo` (optional) gets the log's path. False when no log could be written.
bool logInputDamage(const InputDamage& damage, const QString& origfile, QString* writtenTo = nullptr);

// Routes FFmpeg's messages that belong to no decoding stream (warnings and worse) into the error
// log, without a file; harmless when done already.
void logUnownedEngineMessages();

} // namespace sw::convert
