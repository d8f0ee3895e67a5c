// WAV: the fields RIFF INFO has go into LIST/INFO (for players that read only that), and an
// ID3v2.4 chunk holds every field and the cover.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>
#include <mutex>

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

namespace sw::tags {

namespace {

// INFO texts in UTF-8, as FFmpeg and most current players read them. TagLib's handler is
// process-wide, so it is set once and never changed.
class Utf8InfoStrings : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override
    {
        const QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
        const QString text = QString::fromUtf8(bytes);
        return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
    }
    TagLib::ByteVector render(const TagLib::String& s) const override
    {
        return s.data(TagLib::String::UTF8);
    }
};

void useUtf8Info()
{
    static std::once_flag once;
    static Utf8InfoStrings handler;
    std::call_once(once, [] { TagLib::RIFF::Info::Tag::setStringHandler(&handler); });
}

} // namespace

bool writeWavTags(const QString& path, const TagRecord& record)
{
    useUtf8Info();
    const QByteArray name = QFile::encodeName(path);
    TagLib::RIFF::WAV::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    fillId3v2(*file.ID3v2Tag(), record);
    TagLib::RIFF::Info::Tag& info = *file.InfoTag();
    for (const auto& [field, value] : record.text) {
        const char* id = mappingOf(field).riffInfo;
        if (id)
            info.setFieldText(id, TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8));
    }
    return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4);
}

} // namespace sw::tags
