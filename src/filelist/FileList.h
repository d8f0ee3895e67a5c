#pragma once
// The ordered in-memory table of input files behind the grid: one row per file with the fields
// ID, CheckBox, FilePath, Status, Duration, FileSize (columns 0 to 5). Text fields have width
// limits; a write that exceeds one fails and leaves the row as it was.
//
// Beside its Status text each row keeps its state. The text is what the grid shows, in the
// language current when it was written; the state is what a run decides by, so a language
// switch never changes which rows a run takes. retranslateStatuses() rewrites the texts.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace sw::filelist {

class FileList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColID = 0, ColCheckBox = 1, ColFilePath = 2, ColStatus = 3, ColDuration = 4,
                  ColFileSize = 5, ColumnCount = 6 };
    // Any path the system accepts: PATH_MAX (4096 bytes) with its terminating NUL, and a
    // character takes at least one byte. (The classic field held 250, which refused real
    // library paths.)
    static constexpr int kMaxFilePath = 4095;
    static constexpr int kMaxStatus = 30;
    static constexpr int kMaxDuration = 30;
    static constexpr int kMaxFileSize = 15;

    // What a row's Status text stands for. While Converting the text is the percentage done.
    enum class RowState { Waiting, Converting, Cancelled, Complete, Error, CodecNotSupported };

    struct Row {
        int id = 0;
        int checkBox = 0;            // 0 = not ticked, anything else = ticked
        QString filePath;
        QString status;
        RowState state = RowState::Waiting;
        QString duration;
        QString fileSize;
        QColor statusColor;          // invalid = the grid's default text colour
        QColor durationColor;
        // The folder whose tree the file was added from (a recursive add); empty for a file
        // added on its own. Outputs may keep the tree below it.
        QString treeRoot;
        QString note;                // what the conversion could not keep (the status tooltip)
        // What happened to the row's last conversion: where its output went, or why it failed.
        // Shown first in the status tooltip.
        QString detail;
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

    // The current language's Status text of a state (message 20007, 20008, 20013, 20014 or
    // 20015); empty for Converting, whose text is a percentage.
    static QString statusText(RowState state);
    // The Status text colour of a state: red for Cancelled, Error and CodecNotSupported, green
    // for Complete, invalid (the grid's default) for Waiting. Converting keeps the row's colour.
    static QColor statusColorOf(RowState state, const QColor& current = {});
    // The state a Status text names in the current language: a number is Converting, a text
    // that names no state counts as Error (a run never takes it).
    static RowState stateOfText(const QString& status);

    // Appends a row (ID 0, CheckBox 0) in `state`, with that state's text and colour. Fails,
    // adding nothing, when a text exceeds its field.
    bool appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   RowState state, const QColor& durationColor = {});
    // The same with the state's text as the caller looked it up.
    bool appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   RowState state, const QString& status, const QColor& durationColor = {});
    // The same for a row given by its Status text; its state is the one the text names now.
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
    // A row enters `state` with its text and colour (Converting starts at "0"). False when
    // the row is gone or the text is too long; the row is then left as it was.
    bool setState(int row, RowState state);
    bool setStateByPath(const QString& filePath, RowState state);
    // A converting row's percentage text; the colour stays what it was.
    bool setProgress(int row, const QString& percent);
    // Status write given as a text (with its colour); the state is the one the text names.
    // False when the row is gone or the text is too long.
    bool setStatus(int row, const QString& status, const QColor& color = {});
    bool setStatusByPath(const QString& filePath, const QString& status, const QColor& color = {});
    // After a language switch: every row's Status text becomes its state's text in the current
    // language (a converting row keeps its percentage), and the "Error" time of an undecodable
    // row follows too. A translation too long for its field leaves that cell as it was.
    void retranslateStatuses();

    // Records the folder whose tree the row was added from.
    void setTreeRoot(int row, const QString& root);
    // The row's note, shown as its status cell's tooltip; false when the row is gone.
    bool setNoteByPath(const QString& filePath, const QString& note);
    bool setDetailByPath(const QString& filePath, const QString& detail);
    // "Convert again": a failed, cancelled or finished row goes back to waiting and forgets what
    // happened to it. False when the row is gone or is converting.
    bool resetToWaiting(int row);
    // Removes the rows at these indexes (any order), keeping the order of the others; returns
    // the removed paths.
    QStringList removeRowsAt(QList<int> rows);

    const Row& row(int index) const;
    const std::vector<Row>& rows() const;

private:
    bool insertRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   const QString& status, RowState state, const QColor& statusColor,
                   const QColor& durationColor);
    bool writeStatus(int row, const QString& status, RowState state, const QColor& color);

    void rebuildIndex();

    std::vector<Row> m_rows;
    // Path -> first row holding it, so adding a large tree does not test each new path against
    // every row before it.
    QHash<QString, int> m_index;
    QStringList m_headers;
};

// Status colours of the rows.
inline const QColor kColorRed{220, 10, 10};
inline const QColor kColorGreen{113, 177, 98};

} // namespace sw::filelist
