/*
 * Keeps the conversion list as a vector of rows and serves it to Qt views as a six-column table,
 * turning each row's state, numbers and paths into text and colour when data() is asked. Rows
 * enter through insertRow(), and callers then change them by row number or by path, the path
 * variants going through a hash from path to first row. That hash has to match the vector, so
 * insertions and removals bring it up to date before they send their end signal. Status writes end
 * in setState() or setProgress(), which signal only a real difference. Times, sizes and statuses
 * may also arrive as text, which static parsers turn into the stored values.
 */
#include "filelist/FileList.h"

#include "filelist/MediaProbe.h"
#include "filelist/StatusDelegate.h"
#include "lang/MessageTable.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace sw::filelist {
namespace {

QString errorTimeText() { return lang::caption(lang::msg::StatusError); }
QString cdTrackText() { return lang::caption(lang::msg::SizeCdTrack); }

} // namespace

// ---- what a row shows ----------------------------------------------------------------------

QString FileList::Row::statusText() const
{
    // The per-state lookup returns an empty text for Converting, so the percentage has to be
    // chosen before it is called.
    return state == RowState::Converting ? percentText(progress) : FileList::statusText(state);
}

QString FileList::Row::durationText() const
{
    // Zero is a real length and gets formatted. Negative values are markers: -1 shows the Error
    // caption, and any other negative, such as kNoLength, leaves the cell empty.
    if (seconds >= 0)
        return formatDuration(seconds);
    return seconds == kUnknownLength ? errorTimeText() : QString();
}

QString FileList::Row::sizeText(const QLocale& locale) const
{
    // The markers run the other way round from those of the playing time: here -2 is the one with
    // a caption and -1 is the empty cell. Zero bytes is a real size.
    if (bytes >= 0)
        return FormatFileSize(bytes, locale);
    return bytes == kCdTrackSize ? cdTrackText() : QString();
}

QColor FileList::Row::statusColor() const
{
    return statusColorOf(state);
}

QColor FileList::Row::durationColor() const
{
    // An invalid colour means "no opinion"; data() turns it into an empty variant so the view
    // keeps its own text colour.
    return seconds == kUnknownLength ? kColorRed : QColor();
}

QString FileList::Row::detailText() const
{
    if (!reason.isEmpty())
        return reason;
    // The list begins with the main output even when that is empty; the return below then discards
    // the whole list, so other outputs show only beside a main one.
    QStringList paths{QDir::toNativeSeparators(output)};
    for (const QString& other : otherOutputs)
        paths << QDir::toNativeSeparators(other);
    return output.isEmpty() ? QString() : paths.join(QLatin1Char('\n'));
}

int FileList::Row::percent() const
{
    // The result of statusPercent() is not looked at, so this 0 is what comes back if it writes
    // nothing.
    int shown = 0;
    // Rounded from the number as its text shows it (seven significant digits), so the bar
    // and the "54%" a screen reader hears never disagree with the text.
    statusPercent(QString::number(progress, 'g', 7), QLocale::c(), &shown);
    return shown;
}

QString FileList::statusText(RowState state)
{
    switch (state) {
    case RowState::Waiting:
        return lang::caption(lang::msg::StatusWaiting);
    case RowState::Cancelled:
        return lang::caption(lang::msg::StatusCancelled);
    case RowState::Error:
        return lang::caption(lang::msg::StatusError);
    case RowState::Complete:
        return lang::caption(lang::msg::StatusComplete);
    case RowState::CodecNotSupported:
        return lang::caption(lang::msg::StatusCodecNotSupported);
    case RowState::UpToDate:
        return lang::caption(lang::msg::StatusUpToDate);
    case RowState::Converting:
        // No caption exists for this state, so it drops to the empty return. Leaving out a default
        // label lets compilers warn when a new state has no case.
        break;
    }
    return {};
}

QColor FileList::statusColorOf(RowState state)
{
    switch (state) {
    case RowState::Waiting:
    case RowState::Converting: return {};
    case RowState::Complete: return kColorGreen;
    case RowState::UpToDate: return kColorUpToDate;
    case RowState::Cancelled:
    case RowState::Error:
    case RowState::CodecNotSupported: return kColorRed;
    }
    return {};
}

FileList::RowState FileList::stateOfText(const QString& status)
{
    // Numbers are tested before any caption. Only the yes or no matters here, so no place for the
    // percentage is passed.
    if (statusPercent(status, QLocale(), nullptr))
        return RowState::Converting;
    // Converting is left out because its caption is empty and would match an empty status. Should
    // two captions read the same in some language, the state listed first wins.
    for (RowState state : {RowState::Waiting, RowState::Cancelled, RowState::Complete,
                           RowState::Error, RowState::CodecNotSupported, RowState::UpToDate}) {
        if (status == statusText(state))
            return state;
    }
    return RowState::Error;
}

QString FileList::percentText(double percent)
{
    // Seven significant digits is what a single-precision number holds; 'g' drops trailing zeros.
    QLocale locale;
    // Without this a value of 1000 or more would carry the locale's group separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(percent, 'g', 7);
}

// Works from left to right, multiplying the running total by 60 before adding each part: "1:02:03"
// goes 1, 62, 3723.
double FileList::secondsOfText(const QString& duration)
{
    const QString text = duration.trimmed();
    if (text.isEmpty())
        return kNoLength;
    const QStringList parts = text.split(QLatin1Char(':'));
    // A single part is not a time, so a bare "187" ends here, as does a caption without a colon.
    if (parts.size() < 2 || parts.size() > 3)
        return kUnknownLength;
    double seconds = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // Only negative or non-numeric parts are refused, including the empty one in "3:". Parts
        // are not limited to 59, so "125:00" gives 7500.
        if (!ok || value < 0)
            return kUnknownLength;
        seconds = seconds * 60 + value;
    }
    return seconds;
}

qint64 FileList::bytesOfText(const QString& size, const QLocale& locale)
{
    const QString text = size.trimmed();
    if (text.isEmpty())
        return kNoSize;
    struct Unit { const char* name; double size; };
    // The suffixes include their leading space and are matched case-sensitively, so "1.5KB" fits
    // none of them and falls through to kCdTrackSize. "1.5 KB" becomes 1.5 * 1024 = 1536.
    static constexpr Unit kUnits[] = {{" Bytes", 1.0}, {" KB", 1024.0}, {" MB", 1048576.0}, {" GB", 1073741824.0}};
    for (const Unit& unit : kUnits) {
        const QLatin1String name(unit.name);
        if (!text.endsWith(name))
            continue;
        const QString number = text.left(text.size() - name.size());
        bool ok = false;
        // The caller's locale goes first because the same character can be a decimal point in one
        // locale and a group separator in another. The looser readings below are tried only when
        // it fails.
        double value = locale.toDouble(number, &ok);
        if (!ok)
            value = QLocale::c().toDouble(number, &ok);
        if (!ok)  // written without grouping, so a comma can only be a decimal point
            value = QLocale::c().toDouble(QString(number).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        // A negative result could be mistaken for one of the size markers ("-1 Bytes" would equal
        // kNoSize), and infinity or NaN has no integer to round to. Such a text matches no later
        // unit either and ends as kCdTrackSize.
        if (ok && std::isfinite(value) && value >= 0)
            return static_cast<qint64>(std::llround(value * unit.size));
    }
    return kCdTrackSize;
}

// ---- the model -----------------------------------------------------------------------------

FileList::FileList(QObject* parent) : QAbstractTableModel(parent)
{
    // One entry per column, in column order: setHeaderTexts() assigns by position and relies on
    // all of them being there.
    m_headers = QStringList{QString(), QStringLiteral(" "), QStringLiteral("File Path"),
                            QStringLiteral("Conversion Status"), QStringLiteral("Time Length"),
                            QStringLiteral("File Size")};
}

int FileList::rowCount(const QModelIndex& parent) const
{
    // Qt asks this for cells as parents too; a table must answer 0 there, or views would take the
    // cells to have children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QLocale FileList::sizeLocale() const
{
    // The fallback is built anew on each call, so it follows a later change of the default locale.
    return m_locale ? *m_locale : QLocale();
}

void FileList::setLocale(const QLocale& locale)
{
    m_locale = locale;
    // With no rows the last index would be row -1, which is not a valid cell to signal.
    if (!m_rows.empty())
        emit dataChanged(index(0, ColFileSize), index(rowCount() - 1, ColFileSize), {Qt::DisplayRole, Qt::EditRole});
}

QVariant FileList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& r = m_rows[static_cast<size_t>(index.row())];
    const int col = index.column();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (col) {
        case ColID: return r.id;
        // The raw number is offered for editing only; for display the cell stays empty so that no
        // digit is drawn beside the tick box.
        case ColCheckBox: return role == Qt::EditRole ? QVariant(r.checkBox) : QVariant();
        case ColFilePath: return r.filePath;
        case ColStatus: return r.statusText();
        case ColDuration: return r.durationText();
        case ColFileSize: return r.sizeText(sizeLocale());
        default: return {};
        }
    case ProgressRole:
        // Other rows get an empty variant instead of 0, so a delegate can tell "no bar" from a bar
        // at 0 %.
        if (col == ColStatus && r.state == RowState::Converting)
            return r.percent();
        return {};
    case Qt::CheckStateRole:
        if (col == ColCheckBox)
            return r.checkBox != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole: {
        const QColor color = col == ColStatus ? r.statusColor() : col == ColDuration ? r.durationColor() : QColor();
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::AccessibleTextRole:
        // What the screen shows: a converting row's number as its bar's "54%".
        if (col == ColStatus)
            return r.state == RowState::Converting ? QString::number(r.percent()) + QLatin1Char('%') : r.statusText();
        if (col == ColCheckBox)
            return lang::caption(40524);
        return {};
    case Qt::AccessibleDescriptionRole:
        // A failed or noted row's reason, on the cells a screen reader reads of the row.
        if (col != ColStatus && col != ColFilePath)
            return {};
        // The description continues into the tooltip code so both give the same text. The check
        // there limits tooltips to the Status cell but lets the description through for the path
        // cell as well.
        [[fallthrough]];
    case Qt::ToolTipRole: {
        if (col != ColStatus && role != Qt::AccessibleDescriptionRole)
            return {};
        QStringList parts;
        for (const QString& part : {r.detailText(), r.note})
            if (!part.isEmpty())
                parts << part;
        // An empty variant, not an empty string, when there is nothing to tell, so that the cell
        // counts as having no tooltip.
        return parts.isEmpty() ? QVariant() : QVariant(parts.join(QLatin1Char('\n')));
    }
    case Qt::TextAlignmentRole:
        if (col == ColStatus)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool FileList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    if (index.column() == ColCheckBox) {
        if (role == Qt::CheckStateRole) {
            // A partially checked value counts as not ticked, since only Qt::Checked gives 1.
            const auto state = static_cast<Qt::CheckState>(value.toInt());
            return setChecked(index.row(), state == Qt::Checked ? 1 : 0);
        }
        if (role == Qt::EditRole) {
            bool ok = false;
            // An edit stores the integer as it is, so values such as -1 can reach the row; readers
            // therefore compare with 0 and not with 1.
            const int v = value.toInt(&ok);
            return ok && setChecked(index.row(), v);
        }
        return false;
    }
    // The text is interpreted by stateOfText(), so an edit that names no state turns the row into
    // Error; it is not rejected.
    if (index.column() == ColStatus && role == Qt::EditRole)
        return setStatus(index.row(), value.toString());
    return false;
}

Qt::ItemFlags FileList::flags(const QModelIndex& index) const
{
    // The invalid index stands for the table itself, outside any row. Drops are accepted there,
    // while the rows carry no drop flag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == ColCheckBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant FileList::headerData(int section, Qt::Orientation o, int role) const
{
    // The tick column shows no title; assistive technology hears what it holds.
    if (o == Qt::Horizontal && role == Qt::AccessibleTextRole && section == ColCheckBox)
        return lang::caption(40524);
    // The base class supplies the row numbers of the vertical header and the answers for other
    // roles.
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (section < 0 || section >= m_headers.size())
        return {};
    return m_headers[section];
}

void FileList::setHeaderTexts(const QStringList& texts)
{
    // A short list leaves the remaining titles as they were, and texts beyond the last column are
    // ignored.
    for (int i = 0; i < ColumnCount && i < texts.size(); ++i)
        m_headers[i] = texts[i];
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

bool FileList::appendRow(const QString& filePath, double seconds, qint64 bytes, RowState state)
{
    Row row;
    row.filePath = filePath;
    row.state = state;
    row.seconds = seconds;
    row.bytes = bytes;
    return insertRow(std::move(row));
}

bool FileList::appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                         RowState state)
{
    // The size is parsed in the same locale that data() writes it in, so a text copied from the
    // grid reads back correctly.
    return appendRow(filePath, secondsOfText(duration), bytesOfText(fileSize, sizeLocale()), state);
}

bool FileList::appendRow(const QString& filePath, const QString& duration, const QString& fileSize,
                         const QString& status)
{
    Row row;
    row.filePath = filePath;
    row.state = stateOfText(status);
    if (row.state == RowState::Converting) {
        bool ok = false;
        // The state is already decided, so this only fetches the number: default locale first,
        // then the C locale, whose failure would leave 0.
        row.progress = QLocale().toDouble(status.trimmed(), &ok);
        if (!ok)
            row.progress = QLocale::c().toDouble(status.trimmed());
    }
    row.seconds = secondsOfText(duration);
    row.bytes = bytesOfText(fileSize, sizeLocale());
    return insertRow(std::move(row));
}

bool FileList::insertRow(Row row)
{
    // The length is counted in QString's UTF-16 units, not bytes. Refusing must come before
    // beginInsertRows(), which has to be paired with endInsertRows().
    if (row.filePath.size() > kMaxFilePath)
        return false;
    const int at = rowCount();
    beginInsertRows({}, at, at);
    // The path is copied because the next line moves the row away, and the index still needs it.
    const QString path = row.filePath;
    m_rows.push_back(std::move(row));
    if (!m_index.contains(path))
        m_index.insert(path, at);  // keeps an earlier row with the same path as the first
    endInsertRows();
    return true;
}

bool FileList::contains(const QString& filePath) const
{
    return findRow(filePath) >= 0;
}

int FileList::findRow(const QString& filePath) const
{
    // The -1 for an unknown path is passed on by the "ByPath" methods; the row setters refuse
    // negative rows, which is how those methods come to return false.
    return m_index.value(filePath, -1);
}

// Runs from the top so that the first of several equal paths wins. For paths a, b, a, removing row
// 0 moves the entry for a to row 1. Each call walks the whole list.
void FileList::rebuildIndex()
{
    m_index.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_index.contains(m_rows[i].filePath))
            m_index.insert(m_rows[i].filePath, static_cast<int>(i));
    }
}

// No signal is sent because no role of data() depends on this field; the same holds for
// setLengthLater().
void FileList::setTreeRoot(int row, const QString& root)
{
    if (row >= 0 && row < rowCount())
        m_rows[size_t(row)].treeRoot = root;
}

void FileList::setLengthLater(int row)
{
    if (row >= 0 && row < rowCount())
        m_rows[size_t(row)].lengthLater = true;
}

bool FileList::setMeasuredLength(int row, double seconds)
{
    if (row < 0 || row >= rowCount())
        return false;
    m_rows[size_t(row)].seconds = seconds;
    m_rows[size_t(row)].lengthLater = false;
    // No roles are named, which tells views that all may have changed: a new length can alter both
    // the text and its red colour.
    emit dataChanged(index(row, ColDuration), index(row, ColDuration));
    return true;
}

void FileList::setAllChecked(bool checked)
{
    if (m_rows.empty())
        return;
    // Any other non-zero tick value is overwritten with 1 here. One signal then covers the whole
    // column instead of one per row.
    for (Row& r : m_rows)
        r.checkBox = checked ? 1 : 0;
    emit dataChanged(index(0, ColCheckBox), index(rowCount() - 1, ColCheckBox),
                     {Qt::CheckStateRole, Qt::DisplayRole, Qt::EditRole});
}

bool FileList::setChecked(int row, int value)
{
    if (row < 0 || row >= rowCount())
        return false;
    m_rows[size_t(row)].checkBox = value;
    const QModelIndex i = index(row, ColCheckBox);
    emit dataChanged(i, i, {Qt::CheckStateRole, Qt::DisplayRole, Qt::EditRole});
    return true;
}

QStringList FileList::removeChecked()
{
    // A tick may be stored as 1 or -1; only 0 means "not ticked".
    const auto ticked = [this](std::size_t i) { return m_rows[i].checkBox != 0; };
    // The paths are gathered in a pass of their own, since the removal below runs upwards and
    // would deliver them in reverse.
    QStringList removed;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (ticked(i))
            removed << m_rows[i].filePath;
    }
    // Each run of ticked rows goes as one removal, from the bottom up so the rows above keep their
    // numbers: a view keeps the selection and current row of the rows that stay (a reset would
    // drop them).
    std::size_t end = m_rows.size();
    // Rows from `end` on are already settled. With rows 1, 2 and 4 of five ticked, it removes 4 to
    // 4, steps over 3, removes 1 to 2, then steps over 0.
    while (end > 0) {
        if (!ticked(end - 1)) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && ticked(first - 1))
            --first;
        // beginRemoveRows() takes the last row inclusively, hence end - 1, while erase() takes the
        // position after it.
        beginRemoveRows(QModelIndex(), int(first), int(end - 1));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(first), m_rows.begin() + std::ptrdiff_t(end));
        rebuildIndex(); // observers of the removal may look rows up by path
        endRemoveRows();
        end = first;
    }
    return removed;
}

void FileList::statusChanged(int row, const QList<int>& roles)
{
    const QModelIndex i = index(row, ColStatus);
    emit dataChanged(i, i, roles);
}

bool FileList::setState(int row, RowState state)
{
    if (row < 0 || row >= rowCount())
        return false;
    Row& r = m_rows[size_t(row)];
    // Compared before the fields are overwritten. A row that is already converting but past 0 %
    // counts as changed, because its progress is set back below.
    const bool changed = r.state != state || (state == RowState::Converting && r.progress != 0.0);
    r.state = state;
    // Other states keep the last percentage in the row; the status text ignores it unless the row
    // is converting.
    if (state == RowState::Converting)
        r.progress = 0.0;
    if (changed)
        statusChanged(row, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole, ProgressRole});
    return true;
}

bool FileList::setStateByPath(const QString& filePath, RowState state)
{
    return setState(findRow(filePath), state);
}

bool FileList::setProgress(int row, double percent)
{
    if (row < 0 || row >= rowCount())
        return false;
    Row& r = m_rows[size_t(row)];
    // Must be worked out before the assignments. Repeating the same percentage on a converting row
    // sends no signal, which spares needless repaints.
    const bool changed = r.state != RowState::Converting || r.progress != percent;
    r.state = RowState::Converting;
    r.progress = percent;
    if (changed)
        statusChanged(row, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole, ProgressRole});
    return true;
}

bool FileList::setProgress(int row, const QString& percent)
{
    bool ok = false;
    double value = QLocale().toDouble(percent.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(percent.trimmed(), &ok);
    // A text that is no number stops here, leaving the row's state and progress untouched.
    return ok && setProgress(row, value);
}

bool FileList::setStatus(int row, const QString& status)
{
    const RowState state = stateOfText(status);
    // A number has to go through setProgress(), since setState() would start the row at 0 % and
    // lose it.
    if (state == RowState::Converting)
        return setProgress(row, status);
    return setState(row, state);
}

bool FileList::setStatusByPath(const QString& filePath, const QString& status)
{
    return setStatus(findRow(filePath), status);
}

void FileList::retranslateStatuses()
{
    // The rows hold no texts: the views only need to ask again.
    if (m_rows.empty())
        return;
    // The range runs on to the size column because the length and size cells can hold translated
    // captions too, for an unknown length and a CD track.
    emit dataChanged(index(0, ColStatus), index(rowCount() - 1, ColFileSize),
                     {Qt::DisplayRole, Qt::EditRole, Qt::AccessibleTextRole});
}

bool FileList::setNoteByPath(const QString& filePath, const QString& note)
{
    const int row = findRow(filePath);
    if (row < 0)
        return false;
    Row& r = m_rows[size_t(row)];
    // Only a different note is signalled, but the result is true either way: it says that the row
    // exists, not that it changed. The three setters below work alike.
    if (r.note != note) {
        r.note = note;
        statusChanged(row, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
    return true;
}

bool FileList::setOutputByPath(const QString& filePath, const QString& output)
{
    const int row = findRow(filePath);
    if (row < 0)
        return false;
    Row& r = m_rows[size_t(row)];
    if (r.output != output) {
        r.output = output;
        statusChanged(row, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
    return true;
}

bool FileList::setOtherOutputsByPath(const QString& filePath, const QStringList& outputs)
{
    const int row = findRow(filePath);
    if (row < 0)
        return false;
    Row& r = m_rows[size_t(row)];
    if (r.otherOutputs != outputs) {
        r.otherOutputs = outputs;
        statusChanged(row, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
    return true;
}

bool FileList::setReasonByPath(const QString& filePath, const QString& reason)
{
    const int row = findRow(filePath);
    if (row < 0)
        return false;
    Row& r = m_rows[size_t(row)];
    if (r.reason != reason) {
        r.reason = reason;
        statusChanged(row, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
    return true;
}

bool FileList::clearOutcomeByPath(const QString& filePath)
{
    // Each setter fails only for an unknown path, so the chain either runs to its end or stops at
    // the first call. The note is kept.
    return setOutputByPath(filePath, QString()) && setReasonByPath(filePath, QString())
           && setOtherOutputsByPath(filePath, {});
}

bool FileList::resetToWaiting(int row)
{
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].state == RowState::Converting)
        return false;
    Row& r = m_rows[size_t(row)];
    r.output.clear();
    r.reason.clear();
    r.note.clear();
    return setState(row, RowState::Waiting);
}

QStringList FileList::removeRowsAt(QList<int> rows)
{
    // std::unique() drops only neighbouring duplicates, so the sort must come first. A repeated
    // index would otherwise remove a second row, the one that moved up into the freed place.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList removed;
    // From the bottom up, one row at a time, so the rows above keep their numbers and a view
    // keeps its selection of the rows that stay.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const int row = *it;
        // Indexes outside the list are skipped, and the rest are still removed.
        if (row < 0 || row >= rowCount())
            continue;
        // Read before the row is erased, and put in front so that the result runs from top to
        // bottom although the removal goes upwards.
        removed.prepend(m_rows[size_t(row)].filePath);
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        rebuildIndex();
        endRemoveRows();
    }
    return removed;
}

const FileList::Row& FileList::row(int index) const
{
    // at() throws std::out_of_range for a bad index, a negative one included, as the cast makes it
    // huge. The reference may dangle once rows are added or removed, so it should not be kept
    // across such calls.
    return m_rows.at(static_cast<size_t>(index));
}

const std::vector<FileList::Row>& FileList::rows() const
{
    return m_rows;
}

} // namespace sw::filelist
