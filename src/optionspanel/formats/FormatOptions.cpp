#include "optionspanel/formats/FormatOptions.h"

#include "controls/NamedComboBox.h"
#include "controls/Slider.h"
#include "optionspanel/formats/AacOptions.h"
#include "optionspanel/formats/FlacOptions.h"
#include "optionspanel/formats/Mp3Options.h"
#include "optionspanel/formats/OggOptions.h"
#include "optionspanel/formats/OpusOptions.h"
#include "optionspanel/formats/WavOptions.h"
#include "optionspanel/formats/WmaOptions.h"

#include <QComboBox>
#include <QLabel>

namespace sw::optionspanel {

FormatOptions::FormatOptions(QWidget* parent, int index) : QFrame(parent)
{
    setObjectName(frameName(index));
    setFrameShape(QFrame::NoFrame);
    setGeometry(kGeometry);
}

void FormatOptions::place(QWidget* container, std::span<const controls::Place> table)
{
    // The whole rectangle, frame included: the tables are drawn from the container's corner.
    container->setAttribute(Qt::WA_LayoutOnEntireRect);
    auto* layout = new controls::PlacementLayout(container, container->size());
    layout->addTable(table);
}

QString FormatOptions::frameName(int index)
{
    // frFormat(4) has always been the notice over the WMA options; later formats follow it.
    return QStringLiteral("frFormat(%1)").arg(index < 4 ? index : index + 1);
}

QLabel* FormatOptions::addLabel(QWidget* parent, const char* name, Qt::Alignment align)
{
    auto* l = add<QLabel>(parent, name);
    l->setAlignment(align);
    return l;
}

QComboBox* FormatOptions::addList(QWidget* parent, const char* name, const QStringList& items)
{
    // Pick-only lists: QComboBox without an editor offers no typing.
    // Named by the caption beside it for assistive technology (NamedComboBox.h).
    auto* c = add<controls::NamedComboBox>(parent, name);
    c->addItems(items);
    return c;
}

controls::Slider* FormatOptions::addSlider(QWidget* parent, const char* name)
{
    const settings::StoredSetting* setting = settings::storedSetting(name);
    Q_ASSERT(setting && setting->kind == settings::StoredSetting::Kind::Slider);
    auto* s = add<controls::Slider>(parent, name);
    s->setMax(setting->hi);
    s->setMin(setting->lo);
    s->setValue(setting->defaultValue());
    s->setSnap(true);
    return s;
}

void FormatOptions::setIndex(QComboBox* list, int index)
{
    if (index >= -1 && index < list->count())
        list->setCurrentIndex(index);
}

namespace {

struct OptionsWidget {
    const char* formatId;
    FormatOptions* (*create)(QWidget* parent, int index);
};

template <typename W>
FormatOptions* create(QWidget* parent, int index)
{
    return new W(parent, index);
}

// The options widget of each registry entry, by the entry's id.
constexpr OptionsWidget kWidgets[] = {
    {"wav", create<WavOptions>},
    {"wma", create<WmaOptions>},
    {"mp3", create<Mp3Options>},
    {"ogg", create<OggOptions>},
    {"flac", create<FlacOptions>},
    {"opus", create<OpusOptions>},
    {"m4a", create<AacOptions>},
};

} // namespace

FormatOptions* createFormatOptions(const settings::OutputFormat& format, QWidget* parent)
{
    for (const OptionsWidget& w : kWidgets)
        if (qstrcmp(w.formatId, format.id) == 0)
            return w.create(parent, format.index);
    return nullptr;
}

} // namespace sw::optionspanel
