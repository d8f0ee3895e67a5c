#pragma once
// The ordered in-memory table of input files behind the grid: one row per file with the fields
// ID, CheckBox, FilePath, Status, Duration, FileSize (columns 0 to 5). Text fields have width
// limits; a write that exceeds one fails and leaves the row as it was.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace sw::filelist {

class FileList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColID = 0, ColCheckBox = 1, ColFilePath = 2, ColStatus = 3, ColDuration = 4,
                  ColFileSize = 5, ColumnCount = 6 };
    static constexpr int kMaxFilePath = 250;
    static constexpr int kMaxStatus = 30;
    static constexpr int kMaxDuration = 30;
    static constexpr int kMaxFileSize = 15;

    struct Row {
        int id = 0;
        int checkBox = 0;            // 0 = not ticked, anything else = ticked
        QString filePath;
        QString status;
        QString duration;
        QString fileSize;
        QColor statusColor;          // invalid = the grid's default text colour
        QColor durationColor;
        QString note;                // what the conversion could not keep (the status tooltip)
    };

    explicit FileList(QObject* parent = nullptr);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Header texts of columns 0..5, looked up once by the grid's set-up.
    void setHeaderTexts(const QStringList& texts);

    // Appends a row (ID 0, CheckBox 0). Fails, adding nothing, when a text exceeds its field.
    bool appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   const QString& status, const QColor& statusColor = {},
                   const QColor& durationColor = {});
    // IsFileInList: exact, case-sensitive match of some row's FilePath.
    bool contains(const QString& filePath) const;
    // FindCurrentRow: index of the first row whose FilePath equals filePath exactly; -1 if none.
    int findRow(const QString& filePath) const;
    // The select-all box: every CheckBox becomes 1 (ticked) or 0.
    void setAllChecked(bool checked);
    bool setChecked(int row, int value);
    // Rebuilds the list without the ticked rows, keeping order; returns the removed paths.
    QStringList removeChecked();
    // Status write (with its text colour); false when the row is gone or the text is too long.
    bool setStatus(int row, const QString& status, const QColor& color = {});
    bool setStatusByPath(const QString& filePath, const QString& status, const QColor& color = {});
    // The row's note, shown as its status cell's tooltip; false when the row is gone.
    bool setNoteByPath(const QString& filePath, const QString& note);

    const Row& row(int index) const;
    const std::vector<Row>& rows() const;

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
};

// Status colours of the rows.
inline const QColor kColorRed{220, 10, 10};
inline const QColor kColorGreen{113, 177, 98};

} // namespace sw::filelist
