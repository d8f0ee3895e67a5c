#pragma once
// The library box (frLibrary): what a run does with outputs that already exist (Ask, Rename,
// Skip, Overwrite, Update) and the choices that keep a converted copy of a library: removing
// outputs whose source is gone, copying files already in the output format, cover pictures,
// playlists and the sources' modification times; and loudness normalisation, which levels every
// output of a library alike. "Library..." in the folder box opens it above
// the box, as "Names..." opens the names box.
#include <QFrame>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace sw::controls {
class NamedComboBox;
}

namespace sw::optionspanel {

class LibraryBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 682;
    static constexpr int kHeight = 234;
    // The entries of cmbExistingOutputs, in list order.
    enum Existing { Ask = 0, Rename = 1, Skip = 2, Overwrite = 3, Update = 4 };

    struct Choices {
        int existing = Rename;
        bool prune = false;
        bool copySameFormat = false;
        bool neverLossyToLossy = false;
        bool coverFiles = false;
        bool playlist = false;
        bool keepTimes = false;
        int normalize = 0;        // cmbNormalize: off, each track, each album
        int normalizeLufs = -18;  // spnNormalizeLufs
        bool operator==(const Choices&) const = default;
    };

    explicit LibraryBox(QWidget* parent);

    Choices choices() const;
    void apply(const Choices& choices);
    // During a run nothing here can change.
    void setLocked(bool locked);
    // The list's entries in the current language.
    void retranslate();

    QWidget* firstControl() const;
    QPushButton* closeButton() const { return m_close; }
    // The controls in Tab order, first to last.
    QList<QWidget*> tabOrder() const;

signals:
    void closeClicked();

private:
    void existingChanged();

    controls::NamedComboBox* m_existing = nullptr;
    QCheckBox* m_prune = nullptr;
    QCheckBox* m_copySameFormat = nullptr;
    QCheckBox* m_neverLossyToLossy = nullptr;
    QCheckBox* m_coverFiles = nullptr;
    QCheckBox* m_playlist = nullptr;
    QCheckBox* m_keepTimes = nullptr;
    controls::NamedComboBox* m_normalize = nullptr;
    QSpinBox* m_normalizeLufs = nullptr;
    QPushButton* m_close = nullptr;
    bool m_locked = false;
};

} // namespace sw::optionspanel
