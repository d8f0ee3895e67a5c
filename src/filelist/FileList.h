#pragma once
// The ordered in-memory table of input files behind the grid: one row per file with the fields
// ID, CheckBox, FilePath, Status, Duration, FileSize (columns 0 to 5).
//
// A row holds what is known of its file and its conversion as data: its state, the percentage
// done while it converts, its playing time in seconds, its size in bytes, where its output went
// or why it failed, and a note. The texts and colours the grid shows are made from that data
// when the grid asks for them, in the language current at that moment, so a language switch
// needs no rewriting of rows and no translation, however long, can keep a row out.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sw::filelist {

class FileList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColID = 0, ColCheckBox = 1, ColFilePath = 2, ColStatus = 3, ColDuration = 4,
                  ColFileSize = 5, ColumnCount = 6 };
    // The numbers behind a row's cells, for whoever draws or reads them.
    enum Role {
        // On the Status cell of a converting row: the whole percentage its bar shows (0..100).
        // No value on any other cell.
        ProgressRole = Qt::UserRole + 1,
    };
    // Any path the system accepts: PATH_MAX (4096 bytes) with its terminating NUL, and a
    // character takes at least one byte. (The classic field held 250, which refused real
    // library paths.)
    static constexpr int kMaxFilePath = 4095;

    // What happened to a row. While Converting its Status shows the percentage done.
    enum class RowState { Waiting, Converting, Cancelled, Complete, Error, CodecNotSupported, UpToDate };

    // A playing time the engine could not tell (shown as the "Error" text, in red).
    static constexpr double kUnknownLength = -1.0;
    // No playing time at all (an empty cell).
    static constexpr double kNoLength = -2.0;
    // The size of a CD track, which has no file of its own (shown as "CD Track").
    static constexpr qint64 kCdTrackSize = -2;
    // No size at all (an empty cell).
    static constexpr qint64 kNoSize = -1;

    struct Row {
        int id = 0;
        int checkBox = 0;            // 0 = not ticked, anything else = ticked
        QString filePath;
        RowState state = RowState::Waiting;
        double progress = 0.0;       // percent done, while Converting
        double seconds = kNoLength;  // playing time, or kUnknownLength / kNoLength
        qint64 bytes = kNoSize;      // file size, or kCdTrackSize / kNoSize
        // The folder whose tree the file was added from (a recursive add); empty for a file
        // added on its own. Outputs may keep the tree below it.
        QString treeRoot;
        QString note;                // what the conversion could not keep
        // Listed without its playing time, which is measured when the row is converted (a mirror
        // run, where most outputs are found up to date and their sources are never opened).
        bool lengthLater = false;
        // What happened to the row's last conversion: where its output went (a finished or
        // stopped row), or why it failed. Shown first in the status tooltip.
        QString output;
        QString reason;
        // A row of several formats: its outputs besides `output`, listed in the tooltip too.
        QStringList otherOutputs;

        // What the grid shows of the row, in the current language.
        QString statusText() const;
        QString durationText() const;
        QString sizeText(const QLocale& locale = QLocale()) const;
        QColor statusColor() const;
        QColor durationColor() const;
        // The failure reason, else the output in the system's notation; empty when neither.
        QString detailText() const;
        // The whole percentage a converting row's bar shows.
        int percent() const;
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
    // The locale sizes are written in; without one, the default locale when shown.
    void setLocale(const QLocale& locale);

    // The current language's Status text of a state (message 20007, 20008, 20013, 20014, 20015
    // or 40700); empty for Converting, whose text is a percentage.
    static QString statusText(RowState state);
    // The Status text colour of a state: red for Cancelled, Error and CodecNotSupported, green
    // for Complete, blue-green for UpToDate, invalid (the grid's default) for Waiting and
    // Converting.
    static QColor statusColorOf(RowState state);
    // The state a Status text names in the current language: a number is Converting, a text
    // that names no state counts as Error (a run never takes it).
    static RowState stateOfText(const QString& status);
    // A percentage as a converting row shows it: up to seven significant digits, trailing
    // zeros dropped, in the default locale without grouping ("53.89307", "50").
    static QString percentText(double percent);
    // The playing time a time text names ("03:07", "125:00", "1:02:03"): the current
    // language's "Error" text is kUnknownLength, an empty text kNoLength, anything else that
    // is not a time kUnknownLength.
    static double secondsOfText(const QString& duration);
    // The size a size text names ("1.5 KB", "1023 Bytes", in `locale` or with a "." or ","
    // point):
    // an empty text is kNoSize, any other text that is not a size (the "CD Track" text in
    // whatever language) kCdTrackSize.
    static qint64 bytesOfText(const QString& size, const QLocale& locale = QLocale());

    // Appends a row (ID 0, CheckBox 0). Fails, adding nothing, only for a path longer than
    // kMaxFilePath.
    bool appendRow(const QString& filePath, double seconds, qint64 bytes, RowState state = RowState::Waiting);
    // The same with the time and size given as the grid shows them.
    bool appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   RowState state);
    // The same for a row given by its Status text: the state that text names now (a number
    // is a converting row's percentage).
    bool appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                   const QString& status);
    // IsFileInList: exact, case-sensitive match of some row's FilePath.
    bool contains(const QString& filePath) const;
    // FindCurrentRow: index of the first row whose FilePath equals filePath exactly; -1 if none.
    int findRow(const QString& filePath) const;
    // The select-all box: every CheckBox becomes 1 (ticked) or 0.
    void setAllChecked(bool checked);
    bool setChecked(int row, int value);
    // Rebuilds the list without the ticked rows, keeping order; returns the removed paths.
    QStringList removeChecked();
    // A row enters `state` (Converting starts at 0 %). False when the row is gone.
    bool setState(int row, RowState state);
    bool setStateByPath(const QString& filePath, RowState state);
    // A converting row's percentage done; the row becomes Converting.
    bool setProgress(int row, double percent);
    // The same given as a text (a number in the default locale or with a "."); false when it
    // is not a number.
    bool setProgress(int row, const QString& percent);
    // Status write given as a text: the state the text names (a number: converting at that
    // percentage). False when the row is gone.
    bool setStatus(int row, const QString& status);
    bool setStatusByPath(const QString& filePath, const QString& status);
    // After a language switch: every row's texts are shown anew in the current language.
    void retranslateStatuses();

    // Records the folder whose tree the row was added from.
    void setTreeRoot(int row, const QString& root);
    // The row's playing time is measured later (see Row::lengthLater).
    void setLengthLater(int row);
    // The playing time measured for a row listed without one; false when the row is gone.
    bool setMeasuredLength(int row, double seconds);
    // The row's note, shown in its status cell's tooltip; false when the row is gone.
    bool setNoteByPath(const QString& filePath, const QString& note);
    // Where the row's last output went; false when the row is gone.
    bool setOutputByPath(const QString& filePath, const QString& output);
    // The outputs of a row of several formats besides its first (empty for one format).
    bool setOtherOutputsByPath(const QString& filePath, const QStringList& outputs);
    // Why the row's last conversion failed; false when the row is gone.
    bool setReasonByPath(const QString& filePath, const QString& reason);
    // Forgets what happened to the row's last conversion (output and reason).
    bool clearOutcomeByPath(const QString& filePath);
    // "Convert again": a failed, cancelled or finished row goes back to waiting and forgets what
    // happened to it. False when the row is gone or is converting.
    bool resetToWaiting(int row);
    // Removes the rows at these indexes (any order), keeping the order of the others; returns
    // the removed paths.
    QStringList removeRowsAt(QList<int> rows);

    const Row& row(int index) const;
    const std::vector<Row>& rows() const;

private:
    bool insertRow(Row row);
    // Tells views that the row's status cell (and its tooltip) changed.
    void statusChanged(int row, const QList<int>& roles);
    QLocale sizeLocale() const;
    void rebuildIndex();

    std::vector<Row> m_rows;
    // Path -> first row holding it, so adding a large tree does not test each new path against
    // every row before it.
    QHash<QString, int> m_index;
    QStringList m_headers;
    std::optional<QLocale> m_locale;
};

// Status colours of the rows.
inline const QColor kColorRed{220, 10, 10};
inline const QColor kColorGreen{113, 177, 98};
// An output kept as it was (up to date): green too, but told apart from a finished conversion.
inline const QColor kColorUpToDate{72, 150, 140};

} // namespace sw::filelist
