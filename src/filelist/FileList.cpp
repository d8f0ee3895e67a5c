#include "filelist/FileList.h"

#include "filelist/StatusDelegate.h"
#include "lang/CaptionLookup.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace sw::filelist {
namespace {

bool fits(const QString& text, int width) { return text.size() <= width; }

QString errorTimeText() { return SetCaptionfromINI(QStringLiteral("20013"), QStringLiteral("Error")); }

} // namespace

QString FileList::statusText(RowState state)
{
    switch (state) {
    case RowState::Waiting:
        return SetCaptionfromINI(QStringLiteral("20007"), QStringLiteral("Waiting Conversion"));
    case RowState::Cancelled:
        return SetCaptionfromINI(QStringLiteral("20008"), QStringLiteral("Cancelled"));
    case RowState::Error:
        return SetCaptionfromINI(QStringLiteral("20013"), QStringLiteral("Error"));
    case RowState::Complete:
        return SetCaptionfromINI(QStringLiteral("20014"), QStringLiteral("Complete"));
    case RowState::CodecNotSupported:
        return SetCaptionfromINI(QStringLiteral("20015"), QStringLiteral("Codec Not Supported"));
    case RowState::Converting:
        break;
    }
    return {};
}

QColor FileList::statusColorOf(RowState state, const QColor& current)
{
    switch (state) {
    case RowState::Waiting: return {};
    case RowState::Converting: return current;
    case RowState::Complete: return kColorGreen;
    case RowState::Cancelled:
    case RowState::Error:
    case RowState::CodecNotSupported: return kColorRed;
    }
    return current;
}

FileList::RowState FileList::stateOfText(const QString& status)
{
    if (statusPercent(status, QLocale(), nullptr))
        return RowState::Converting;
    for (RowState state : {RowState::Waiting, RowState::Cancelled, RowState::Complete,
                           RowState::Error, RowState::CodecNotSupported}) {
        if (status == statusText(state))
            return state;
    }
    return RowState::Error;
}

FileList::FileList(QObject* parent) : QAbstractTableModel(parent)
{
    m_headers = QStringList{QString(), QStringLiteral(" "), QStringLiteral("File Path"),
                            QStringLiteral("Conversion Status"), QStringLiteral("Time Length"),
                            QStringLiteral("File Size")};
}

int FileList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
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
        case ColCheckBox: return role == Qt::EditRole ? QVariant(r.checkBox) : QVariant();
        case ColFilePath: return r.filePath;
        case ColStatus: return r.status;
        case ColDuration: return r.duration;
        case ColFileSize: return r.fileSize;
        default: return {};
        }
    case Qt::CheckStateRole:
        if (col == ColCheckBox)
            return r.checkBox != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (col == ColStatus && r.statusColor.isValid())
            return r.statusColor;
        if (col == ColDuration && r.durationColor.isValid())
            return r.durationColor;
        return {};
    case Qt::AccessibleTextRole:
        // What the screen shows: a converting row's number as its bar's "54%".
        if (col == ColStatus) {
            int percent = 0;
            return statusPercent(r.status, QLocale(), &percent) ? QString::number(percent) + QLatin1Char('%')
                                                                : r.status;
        }
        if (col == ColCheckBox)
            return SetCaptionfromINI(QStringLiteral("40524"), QStringLiteral("Selected"));
        return {};
    case Qt::AccessibleDescriptionRole:
        // A failed or noted row's reason, on the cells a screen reader reads of the row.
        if (col != ColStatus && col != ColFilePath)
            return {};
        [[fallthrough]];
    case Qt::ToolTipRole:
        if ((col == ColStatus || role == Qt::AccessibleDescriptionRole) && !(r.note.isEmpty() && r.detail.isEmpty())) {
            QStringList parts;
            for (const QString* part : {&r.detail, &r.note})
                if (!part->isEmpty())
                    parts << *part;
            return parts.join(QLatin1Char('\n'));
        }
        return {};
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
            const auto state = static_cast<Qt::CheckState>(value.toInt());
            return setChecked(index.row(), state == Qt::Checked ? 1 : 0);
        }
        if (role == Qt::EditRole) {
            bool ok = false;
            const int v = value.toInt(&ok);
            return ok && setChecked(index.row(), v);
        }
        return false;
    }
    if (index.column() == ColStatus && role == Qt::EditRole)
        return setStatus(index.row(), value.toString(), m_rows[size_t(index.row())].statusColor);
    return false;
}

Qt::ItemFlags FileList::flags(const QModelIndex& index) const
{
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
        return SetCaptionfromINI(QStringLiteral("40524"), QStringLiteral("Selected"));
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (section < 0 || section >= m_headers.size())
        return {};
    return m_headers[section];
}

void FileList::setHeaderTexts(const QStringList& texts)
{
    for (int i = 0; i < ColumnCount && i < texts.size(); ++i)
        m_headers[i] = texts[i];
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

bool FileList::appendRow(const QString& filePath, const QString& duration,
                         const QString& fileSize, RowState state, const QColor& durationColor)
{
    const QString status = state == RowState::Converting ? QStringLiteral("0") : statusText(state);
    return appendRow(filePath, duration, fileSize, state, status, durationColor);
}

bool FileList::appendRow(const QString& filePath, const QString& duration,
                         const QString& fileSize, RowState state, const QString& status,
                         const QColor& durationColor)
{
    return insertRow(filePath, duration, fileSize, status, state, statusColorOf(state),
                     durationColor);
}

bool FileList::appendRow(const QString& filePath, const QString& duration,
                         const QString& fileSize, const QString& status,
                         const QColor& statusColor, const QColor& durationColor)
{
    return insertRow(filePath, duration, fileSize, status, stateOfText(status), statusColor,
                     durationColor);
}

bool FileList::insertRow(const QString& filePath, const QString& duration,
                         const QString& fileSize, const QString& status, RowState state,
                         const QColor& statusColor, const QColor& durationColor)
{
    if (!fits(filePath, kMaxFilePath) || !fits(duration, kMaxDuration) ||
        !fits(fileSize, kMaxFileSize) || !fits(status, kMaxStatus))
        return false;
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(Row{0, 0, filePath, status, state, duration, fileSize, statusColor, durationColor, {}});
    if (!m_index.contains(filePath))
        m_index.insert(filePath, at);  // keeps an earlier row with the same path as the first
    endInsertRows();
    return true;
}

bool FileList::contains(const QString& filePath) const
{
    return findRow(filePath) >= 0;
}

int FileList::findRow(const QString& filePath) const
{
    return m_index.value(filePath, -1);
}

void FileList::rebuildIndex()
{
    m_index.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_index.contains(m_rows[i].filePath))
            m_index.insert(m_rows[i].filePath, static_cast<int>(i));
    }
}

void FileList::setTreeRoot(int row, const QString& root)
{
    if (row >= 0 && row < rowCount())
        m_rows[size_t(row)].treeRoot = root;
}

void FileList::setAllChecked(bool checked)
{
    if (m_rows.empty())
        return;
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
    QStringList removed;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (ticked(i))
            removed << m_rows[i].filePath;
    }
    // Each run of ticked rows goes as one removal, from the bottom up so the rows above keep their
    // numbers: a view keeps the selection and current row of the rows that stay (a reset would
    // drop them).
    std::size_t end = m_rows.size();
    while (end > 0) {
        if (!ticked(end - 1)) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && ticked(first - 1))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(end - 1));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(first), m_rows.begin() + std::ptrdiff_t(end));
        rebuildIndex(); // observers of the removal may look rows up by path
        endRemoveRows();
        end = first;
    }
    return removed;
}

bool FileList::writeStatus(int row, const QString& status, RowState state, const QColor& color)
{
    if (row < 0 || row >= rowCount() || !fits(status, kMaxStatus))
        return false;
    Row& r = m_rows[size_t(row)];
    const bool changed = r.status != status || r.statusColor != color;
    r.status = status;
    r.state = state;
    r.statusColor = color;
    if (changed) {
        const QModelIndex i = index(row, ColStatus);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole});
    }
    return true;
}

bool FileList::setState(int row, RowState state)
{
    if (row < 0 || row >= rowCount())
        return false;
    const QString status = state == RowState::Converting ? QStringLiteral("0") : statusText(state);
    return writeStatus(row, status, state, statusColorOf(state, m_rows[size_t(row)].statusColor));
}

bool FileList::setStateByPath(const QString& filePath, RowState state)
{
    return setState(findRow(filePath), state);
}

bool FileList::setProgress(int row, const QString& percent)
{
    if (row < 0 || row >= rowCount())
        return false;
    return writeStatus(row, percent, RowState::Converting, m_rows[size_t(row)].statusColor);
}

bool FileList::setStatus(int row, const QString& status, const QColor& color)
{
    return writeStatus(row, status, stateOfText(status), color);
}

bool FileList::setStatusByPath(const QString& filePath, const QString& status, const QColor& color)
{
    return setStatus(findRow(filePath), status, color);
}

void FileList::retranslateStatuses()
{
    if (m_rows.empty())
        return;
    // Looked up once per state rather than per row: each lookup reads the language file.
    QHash<int, QString> texts;
    auto textOf = [&texts](RowState state) {
        const int key = static_cast<int>(state);
        auto it = texts.find(key);
        if (it == texts.end())
            it = texts.insert(key, statusText(state));
        return *it;
    };
    const QString errorTime = errorTimeText();
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.state == RowState::Converting)
            continue;  // its text is the percentage, the same in every language
        bool changed = false;
        const QString status = textOf(r.state);
        if (r.status != status && fits(status, kMaxStatus)) {
            r.status = status;
            changed = true;
        }
        // An undecodable row's time is the "Error" text, written when it was added.
        if (r.state == RowState::CodecNotSupported && r.duration != errorTime &&
            fits(errorTime, kMaxDuration)) {
            r.duration = errorTime;
            changed = true;
        }
        if (changed) {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    }
    if (first >= 0)
        emit dataChanged(index(first, ColStatus), index(last, ColDuration),
                         {Qt::DisplayRole, Qt::EditRole});
}

bool FileList::setNoteByPath(const QString& filePath, const QString& note)
{
    const int index = findRow(filePath);
    if (index < 0)
        return false;
    m_rows[static_cast<size_t>(index)].note = note;
    const QModelIndex cell = this->index(index, ColStatus);
    emit dataChanged(cell, cell, {Qt::ToolTipRole});
    return true;
}

const FileList::Row& FileList::row(int index) const
{
    return m_rows.at(static_cast<size_t>(index));
}

const std::vector<FileList::Row>& FileList::rows() const
{
    return m_rows;
}

} // namespace sw::filelist

namespace sw::filelist {

bool FileList::setDetailByPath(const QString& filePath, const QString& detail)
{
    const int row = findRow(filePath);
    if (row < 0)
        return false;
    Row& r = m_rows[size_t(row)];
    if (r.detail == detail)
        return true;
    r.detail = detail;
    const QModelIndex i = index(row, ColStatus);
    emit dataChanged(i, i, {Qt::ToolTipRole});
    return true;
}

bool FileList::resetToWaiting(int row)
{
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].state == RowState::Converting)
        return false;
    Row& r = m_rows[size_t(row)];
    r.detail.clear();
    r.note.clear();
    return setState(row, RowState::Waiting);
}

QStringList FileList::removeRowsAt(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList removed;
    // From the bottom up, one row at a time, so the rows above keep their numbers and a view
    // keeps its selection of the rows that stay.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= rowCount())
            continue;
        removed.prepend(m_rows[size_t(row)].filePath);
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        rebuildIndex();
        endRemoveRows();
    }
    return removed;
}

} // namespace sw::filelist
