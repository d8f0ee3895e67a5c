/*
 * Keeps a copy of the file list on disk as JSON, so that the list can be rebuilt after the program
 * ended in the middle of its work. Once watch() has connected the model's signals, a change starts
 * a timer, and the timer's writeNow() sends the rows through capture(), serialize() and
 * writeFile(). The way back is read(), which calls parse(), and then restore(), which settles rows
 * caught in mid-conversion by looking for their outputs on disk. closeNormally() writes a last
 * journal marked as a clean end and sets m_closed, after which neither list changes nor source
 * moves cause a write.
 */
#include "filelist/ListJournal.h"

#include "filelist/FileList.h"
#include "common/ProgramPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace sw::filelist {

namespace {

// The key in the root object whose value is the format version. parse() takes its presence as
// proof of a journal, so changing it would make existing journals unreadable.
const QString kMagic = QStringLiteral("sonwright-list-journal");

struct StateName {
    FileList::RowState state;
    const char* name;
};

// Read in both directions, by stateName() and stateOfName(). The names are stored in journals on
// disk, so a renamed one would no longer be recognized there. "stopping" is absent because no
// RowState matches it; it exists only as journal text.
constexpr StateName kStateNames[] = {
    {FileList::RowState::Waiting, "waiting"},
    {FileList::RowState::Converting, "converting"},
    {FileList::RowState::Cancelled, "cancelled"},
    {FileList::RowState::Complete, "complete"},
    {FileList::RowState::Error, "error"},
    {FileList::RowState::CodecNotSupported, "unsupported"},
    {FileList::RowState::UpToDate, "uptodate"},
};

// A row that was being converted when the journal was written.
bool isInFlight(const QString& state)
{
    return state == QLatin1String("converting") || state == QLatin1String("stopping");
}

// A rename is recorded in the folder, not in the file, so the folder needs its own flush for the
// new journal to survive a power failure. This is a best effort: a folder that cannot be opened is
// passed over.
void syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A write cut short by a kill leaves QSaveFile's temporary ("<journal>.XXXXXX") behind.
void removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    // The file name is escaped because its dot would otherwise match any character. The anchors
    // and the exact length of six spare the files made by setAside(), whose endings are longer.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(info.fileName())
                                     + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch())
            QFile::remove(info.dir().filePath(name));
    }
}

} // namespace

// The list is held by reference and read whenever the timer fires, so it must outlive the journal.
ListJournal::ListJournal(FileList& list, QString path, QObject* parent)
    : QObject(parent), m_list(list), m_path(std::move(path))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kWriteIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeNow(); });
}

QString ListJournal::defaultPath()
{
    return common::userDataDir() + QStringLiteral("/FileList.journal");
}

// Until this is called, changes to the list start no write.
void ListJournal::watch()
{
    connect(&m_list, &QAbstractItemModel::dataChanged, this, &ListJournal::changed);
    connect(&m_list, &QAbstractItemModel::rowsInserted, this, &ListJournal::changed);
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, &ListJournal::changed);
    connect(&m_list, &QAbstractItemModel::modelReset, this, &ListJournal::changed);
    connect(&m_list, &QAbstractItemModel::layoutChanged, this, &ListJournal::changed);
}

// Restarting a running timer on each change would put the write off for as long as changes keep
// coming, as they do during a conversion.
void ListJournal::changed()
{
    // The first change after a write starts the clock; later ones ride along with it.
    if (!m_closed && !m_timer.isActive())
        m_timer.start();
}

QString ListJournal::stateName(FileList::RowState state)
{
    for (const StateName& s : kStateNames) {
        if (s.state == state)
            return QString::fromLatin1(s.name);
    }
    return {};
}

// No value for a name outside the table, which includes "stopping"; callers have to deal with that
// one themselves.
std::optional<FileList::RowState> ListJournal::stateOfName(const QString& name)
{
    for (const StateName& s : kStateNames) {
        if (name == QLatin1String(s.name))
            return s.state;
    }
    return std::nullopt;
}

// Takes a snapshot of the list and the pending moves. The callbacks are optional; without them the
// rows' own states are used and the output fields they would fill stay unset.
JournalContent ListJournal::capture() const
{
    JournalContent content;
    content.rows.reserve(m_list.rows().size());
    for (const FileList::Row& r : m_list.rows()) {
        JournalRow row;
        row.filePath = r.filePath;
        row.checkBox = r.checkBox;
        // For a row being worked on the callback outranks the state in the list. Whether a stop
        // was requested is recorded too, because restore() reads a finished output differently in
        // that case.
        if (m_isActive && m_isActive(r.filePath))
            row.state = m_isStopping && m_isStopping() ? QStringLiteral("stopping") : QStringLiteral("converting");
        else
            row.state = stateName(r.state);
        row.seconds = r.seconds;
        row.bytes = r.bytes;
        row.progress = r.progress;
        if (m_outputOf)
            row.output = m_outputOf(r.filePath);
        row.note = r.note;
        // Not the same as output above: this is what the row itself holds, while the callback's
        // answer is the path restore() looks for on disk.
        row.rowOutput = r.output;
        row.reason = r.reason;
        row.treeRoot = r.treeRoot;
        if (m_otherOutputsOf)
            row.otherOutputs = m_otherOutputsOf(r.filePath);
        row.rowOtherOutputs = r.otherOutputs;
        content.rows.push_back(row);
    }
    content.moves = m_moves;
    return content;
}

// Written at once and not on the timer, since a kill within the interval would lose the record of
// the move.
void ListJournal::sourceMoving(const JournalMove& move)
{
    m_moves.push_back(move);
    if (!m_closed)
        writeNow();
}

void ListJournal::sourceMoved(const QStringList& files)
{
    // A move is recognized by its list of files, so the caller must pass the same names in the
    // same order as it gave to sourceMoving().
    std::erase_if(m_moves, [&files](const JournalMove& move) { return move.files == files; });
    if (!m_closed)
        writeNow();
}

bool ListJournal::writeNow()
{
    // This write covers whatever change started the timer, so a second one is not needed.
    m_timer.stop();
    bool ok = true;
    // An empty list is represented by no journal at all, which read() reports as Missing. The
    // result stays true in this case.
    if (m_list.rowCount() == 0)
        QFile::remove(m_path);
    else
        ok = writeFile(m_path, serialize(capture()));
    // Sent whether or not the write succeeded; only the return value tells the difference.
    emit written();
    return ok;
}

void ListJournal::closeNormally()
{
    m_timer.stop();
    // Set before the last write, so changes made while the program shuts down cannot replace the
    // clean journal with an ordinary one.
    m_closed = true;
    if (m_list.rowCount() == 0) {
        QFile::remove(m_path);
        return;
    }
    JournalContent content = capture();
    content.cleanEnd = true;
    writeFile(m_path, serialize(content));
}

QByteArray ListJournal::serialize(const JournalContent& content)
{
    QJsonArray rows;
    for (const JournalRow& r : content.rows) {
        QJsonObject o;
        o.insert(QStringLiteral("path"), r.filePath);
        o.insert(QStringLiteral("checked"), r.checkBox);
        o.insert(QStringLiteral("state"), r.state);
        o.insert(QStringLiteral("seconds"), r.seconds);
        // Sizes as text: a JSON number is a double, which would round sizes past 2^53 bytes.
        o.insert(QStringLiteral("bytes"), QString::number(r.bytes));
        o.insert(QStringLiteral("progress"), r.progress);
        o.insert(QStringLiteral("output"), r.output);
        o.insert(QStringLiteral("note"), r.note);
        o.insert(QStringLiteral("rowOutput"), r.rowOutput);
        o.insert(QStringLiteral("reason"), r.reason);
        o.insert(QStringLiteral("treeRoot"), r.treeRoot);
        // Only rows of several formats carry these.
        if (!r.otherOutputs.isEmpty())
            o.insert(QStringLiteral("otherOutputs"), QJsonArray::fromStringList(r.otherOutputs));
        if (!r.rowOtherOutputs.isEmpty())
            o.insert(QStringLiteral("rowOtherOutputs"), QJsonArray::fromStringList(r.rowOtherOutputs));
        rows.append(o);
    }
    QJsonObject root;
    // The version number doubles as the value of the identifying key, so parse() checks both with
    // one lookup.
    root.insert(kMagic, kFormatVersion);
    root.insert(QStringLiteral("cleanEnd"), content.cleanEnd);
    root.insert(QStringLiteral("rows"), rows);
    // Left out when there are none; parse() reads a missing key as an empty array.
    if (!content.moves.empty()) {
        QJsonArray moves;
        for (const JournalMove& move : content.moves) {
            QJsonObject o;
            o.insert(QStringLiteral("rows"), QJsonArray::fromStringList(move.rows));
            o.insert(QStringLiteral("files"), QJsonArray::fromStringList(move.files));
            o.insert(QStringLiteral("outputs"), QJsonArray::fromStringList(move.outputs));
            moves.append(o);
        }
        root.insert(QStringLiteral("sourceMoves"), moves);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

namespace {

// A row as version 1 kept it: the texts the grid showed, in the language of the session that
// wrote them, and the state they stood for.
JournalRow rowOfVersion1(const QJsonObject& o)
{
    JournalRow r;
    r.state = o.value(QStringLiteral("state")).toString();
    // "stopping" must be let through by name, because stateOfName() does not know it and the row
    // would otherwise lose its in-flight mark. Other unknown names are worked out from the
    // displayed status text.
    if (r.state == QLatin1String("other") || (!ListJournal::stateOfName(r.state) && r.state != QLatin1String("stopping")))
        r.state = ListJournal::stateName(FileList::stateOfText(o.value(QStringLiteral("status")).toString()));
    // A time that is not one (the "Error" text in any language) is a time the engine could not
    // tell; a size that is not one is the "CD Track" text.
    r.seconds = FileList::secondsOfText(o.value(QStringLiteral("duration")).toString());
    r.bytes = FileList::bytesOfText(o.value(QStringLiteral("size")).toString());
    // The detail was where a finished or stopped row's output went, or why a row failed.
    const QString detail = o.value(QStringLiteral("detail")).toString();
    // Only these two states had a path in the detail; for the others it is kept as the reason.
    if (r.state == QLatin1String("complete") || r.state == QLatin1String("cancelled"))
        r.rowOutput = QDir::fromNativeSeparators(detail);
    else
        r.reason = detail;
    return r;
}

JournalRow rowOfVersion2(const QJsonObject& o)
{
    JournalRow r;
    r.state = o.value(QStringLiteral("state")).toString();
    // The fallback applies when the value is missing or is not a number.
    r.seconds = o.value(QStringLiteral("seconds")).toDouble(FileList::kNoLength);
    bool ok = false;
    // Sizes are stored as text, so they are converted here. Missing or malformed text leaves ok
    // false and gives the "no size" value instead of a misleading 0.
    r.bytes = o.value(QStringLiteral("bytes")).toString().toLongLong(&ok);
    if (!ok)
        r.bytes = FileList::kNoSize;
    r.progress = o.value(QStringLiteral("progress")).toDouble();
    r.rowOutput = o.value(QStringLiteral("rowOutput")).toString();
    r.reason = o.value(QStringLiteral("reason")).toString();
    return r;
}

} // namespace

// Accepts the whole journal or nothing: rows are gathered in a local object and moved to out at
// the very end, so out is unchanged after a failure. The reason pointer may be null.
bool ListJournal::parse(const QByteArray& bytes, JournalContent& out, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("not a journal: ") + error.errorString());
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(kMagic);
    // A missing key gives an undefined value, which is not a number either, so foreign JSON files
    // stop here.
    if (!version.isDouble())
        return fail(QStringLiteral("not a journal"));
    // Version 1 is still read, through rowOfVersion1(). Numbers above the current version are
    // refused because their layout is unknown here.
    if (version.toInt() > kFormatVersion || version.toInt() < 1)
        return fail(QStringLiteral("written by another version (%1)").arg(version.toInt()));
    if (!root.value(QStringLiteral("rows")).isArray())
        return fail(QStringLiteral("no rows"));

    JournalContent content;
    content.cleanEnd = root.value(QStringLiteral("cleanEnd")).toBool();
    for (const QJsonValue& v : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString path = o.value(QStringLiteral("path")).toString();
        // One bad row rejects the journal as a whole, so a damaged list is not restored in part.
        if (!v.isObject() || path.isEmpty())
            return fail(QStringLiteral("a row without a path"));
        // The version decides how state, length, size and result are read; the fields set after
        // this are stored alike in both versions.
        JournalRow r = version.toInt() == 1 ? rowOfVersion1(o) : rowOfVersion2(o);
        r.filePath = path;
        r.checkBox = o.value(QStringLiteral("checked")).toInt();
        r.output = o.value(QStringLiteral("output")).toString();
        r.note = o.value(QStringLiteral("note")).toString();
        r.treeRoot = o.value(QStringLiteral("treeRoot")).toString();
        for (const QJsonValue& other : o.value(QStringLiteral("otherOutputs")).toArray())
            r.otherOutputs << other.toString();
        for (const QJsonValue& other : o.value(QStringLiteral("rowOtherOutputs")).toArray())
            r.rowOtherOutputs << other.toString();
        content.rows.push_back(r);
    }
    const auto strings = [](const QJsonValue& v) {
        QStringList list;
        for (const QJsonValue& item : v.toArray())
            if (item.isString() && !item.toString().isEmpty())
                list << item.toString();
        return list;
    };
    for (const QJsonValue& v : root.value(QStringLiteral("sourceMoves")).toArray()) {
        const QJsonObject o = v.toObject();
        JournalMove move{strings(o.value(QStringLiteral("rows"))), strings(o.value(QStringLiteral("files"))),
                         strings(o.value(QStringLiteral("outputs")))};
        // sourceMoved() finds a move by its files, so an entry without them could not be matched
        // and is dropped.
        if (!move.files.isEmpty())
            content.moves.push_back(std::move(move));
    }
    out = std::move(content);
    return true;
}

JournalRead ListJournal::read(const QString& path, JournalContent& out, QString* why)
{
    // Happens even when there is no journal. It must not run while a write to the same path is in
    // progress, because that write's temporary file matches the pattern too.
    removeStaleTemporaries(path);
    QFile file(path);
    // A missing journal is the normal case after an empty list and is kept apart from Unreadable;
    // why is left untouched.
    if (!file.exists())
        return JournalRead::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return JournalRead::Unreadable;
    }
    return parse(file.readAll(), out, why) ? JournalRead::Ok : JournalRead::Unreadable;
}

QString ListJournal::setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // The stamp is only exact to the second, so a second file within that second gets "-1", the
    // next "-2". QFile::rename() does not overwrite, so a name taken in the meantime makes it fail
    // and the result is empty.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

bool ListJournal::writeFile(const QString& path, const QByteArray& bytes)
{
    // The folder may not exist yet. The result is not checked, because open() below fails if the
    // folder could not be made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes a temporary file, flushes it to disk and renames it over the journal, so
    // a kill at any moment leaves the previous journal whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting(), commit() discards the temporary file instead of renaming it, so
        // the old journal stays in place.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit())
        return false;
    // Comes after commit(), because the rename has to be in the folder before flushing it is of
    // use.
    syncFolder(path);
    return true;
}

// Lists the outputs of in-flight rows whose final name is not on disk, by the same test restore()
// uses before it calls discardUnfinished.
QStringList ListJournal::unfinishedOutputs(const JournalContent& content)
{
    QStringList outputs;
    for (const JournalRow& r : content.rows) {
        if (isInFlight(r.state) && !r.output.isEmpty() && !QFileInfo::exists(r.output))
            outputs << r.output;
        for (const QString& other : r.otherOutputs) {
            if (isInFlight(r.state) && !other.isEmpty() && !QFileInfo::exists(other))
                outputs << other;
        }
    }
    return outputs;
}

// Appends the journal's rows to the list and returns, by source path, the outputs that are still
// valid. Files are not removed here directly; that is left to discardUnfinished, which may be
// empty.
QHash<QString, QString> ListJournal::restore(const JournalContent& content, FileList& list,
                                             const std::function<void(const QString&)>& discardUnfinished)
{
    using State = FileList::RowState;
    QHash<QString, QString> outputs;
    for (const JournalRow& r : content.rows) {
        // Rows already in the list win, and a path that occurs twice in the journal is taken once.
        if (list.contains(r.filePath))
            continue;
        // A name this program does not know is no state a run may take.
        State state = stateOfName(r.state).value_or(State::Error);
        // At this point "stopping" has become Error, as it has no state of its own, and
        // "converting" has become Converting. Both are in flight, so the branches below replace
        // the state in either case.
        QString output = r.output;
        QString note = r.note;
        QString rowOutput = r.rowOutput;
        QString reason = r.reason;
        QStringList rowOthers = r.rowOtherOutputs;
        // The other outputs of a row caught in flight: one never finished leaves only its
        // temporary file, which goes.
        if (isInFlight(r.state)) {
            for (const QString& other : r.otherOutputs) {
                if (!other.isEmpty() && !QFileInfo::exists(other) && discardUnfinished)
                    discardUnfinished(other);
            }
            // The list describes an earlier result of the row and does not fit one that was being
            // converted again.
            rowOthers.clear();
        }
        // With the output on disk, "converting" becomes Complete and "stopping" becomes Cancelled;
        // without it, both go back to Waiting.
        if (isInFlight(r.state) && !output.isEmpty() && QFileInfo::exists(output)) {
            // The row ended after the last write: an output only gets its name once it is
            // complete, or stopped by Stop, so the name on disk is the proof.
            state = r.state == QLatin1String("stopping") ? State::Cancelled : State::Complete;
        } else if (isInFlight(r.state)) {
            // Its output was never finished: only the temporary file exists, and it goes.
            if (!output.isEmpty() && discardUnfinished)
                discardUnfinished(output);
            // Emptied so that the returned map has no entry for a file that was never finished.
            // The texts below go as well, and the row starts afresh.
            output.clear();
            state = State::Waiting;
            note.clear();
            rowOutput.clear();
            reason.clear();
        }
        // A row the list refuses is skipped whole, since the calls below would otherwise change
        // the last row already there.
        if (!list.appendRow(r.filePath, r.seconds, r.bytes, state))
            continue;
        // The new row is addressed as the last one, which relies on appendRow() adding at the end.
        list.setChecked(list.rowCount() - 1, r.checkBox);
        list.setTreeRoot(list.rowCount() - 1, r.treeRoot);
        // Most rows have none of these: a long list comes back without a change signal per row for them.
        if (!note.isEmpty())
            list.setNoteByPath(r.filePath, note);
        if (!rowOutput.isEmpty())
            list.setOutputByPath(r.filePath, rowOutput);
        if (!reason.isEmpty())
            list.setReasonByPath(r.filePath, reason);
        if (!rowOthers.isEmpty())
            list.setOtherOutputsByPath(r.filePath, rowOthers);
        if (!output.isEmpty())
            outputs.insert(r.filePath, output);
    }
    return outputs;
}

} // namespace sw::filelist
