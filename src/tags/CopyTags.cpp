#include "tags/CopyTags.h"

#include "tags/TagReader.h"
#include "tags/TagWriters.h"

#include <exception>

namespace sw::tags {

std::map<Field, QString> wmaPanelOverrides(const std::array<QString, 8>& panelTags)
{
    // Title, Author, WM/AlbumTitle, Description, Rating, Copyright, WM/Genre, WM/Year
    static constexpr int kNone = -1;
    static constexpr int fields[8] = {int(Field::Title), int(Field::Artist), int(Field::Album),
                                      int(Field::Comment), kNone, kNone, int(Field::Genre),
                                      int(Field::Date)};
    std::map<Field, QString> overrides;
    for (int i = 0; i < 8; ++i) {
        if (fields[i] != kNone && !panelTags[i].trimmed().isEmpty())
            overrides[static_cast<Field>(fields[i])] = panelTags[i];
    }
    return overrides;
}

TagNotes copyTags(const CopyRequest& request)
{
    TagNotes notes;
    TagRecord record = readTags(request.input, notes);
    for (const auto& [field, value] : request.overrides)
        record.set(field, value);
    applyLimits(record, notes);
    if (record.empty())
        return notes;  // nothing to write: the output stays exactly as the encoder left it

    // Vorbis comments (Ogg, FLAC, Opus) name a field in printable ASCII without '='; a field
    // another container named otherwise has no place there. Every other container takes any name.
    if (request.container == Container::Ogg || request.container == Container::Flac
        || request.container == Container::Opus) {
        for (const auto& [name, value] : record.extra) {
            if (!isVorbisFieldName(name))
                notes.add(Note::NotCarried, -1, 0, name);
        }
    }

    bool ok = false;
    try {
        switch (request.container) {
        case Container::Wav: ok = writeWavTags(request.output, record); break;
        case Container::Wma: ok = writeWmaTags(request.output, record); break;
        case Container::Mp3: ok = writeMp3Tags(request.output, record, request.id3v23); break;
        case Container::Ogg: ok = writeOggTags(request.output, record); break;
        case Container::Flac: ok = writeFlacTags(request.output, record); break;
        case Container::Opus: ok = writeOpusTags(request.output, record); break;
        case Container::M4a: ok = writeMp4Tags(request.output, record); break;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        notes.add(Note::WriteFailed);
    return notes;
}

} // namespace sw::tags
