/*
 * Parses a naming pattern into a tree of text, field and optional nodes, then expands the tree
 * with a set of values. The parser is recursive: sequence() reads one level, calls field() for a
 * brace and itself for a bracket, and all of them advance one shared position. The first problem
 * ends the parse and fills the PatternCheck. A pattern keeps its nodes only when the whole text
 * parsed, and an invalid one expands to an empty string. checkPattern() runs the same parse, so a
 * check and real use cannot disagree.
 */
#include "naming/NamePattern.h"

#include "lang/MessageTable.h"

namespace sw::naming {

namespace {

// Message ids of the pattern's problems.
constexpr int kEmptyPattern = 40600;
constexpr int kBraceNotClosed = 40601;
constexpr int kBraceNotOpened = 40602;
constexpr int kBracketNotClosed = 40603;
constexpr int kBracketNotOpened = 40604;
constexpr int kUnknownField = 40605;
constexpr int kEmptyField = 40606;
constexpr int kQuoteNotClosed = 40607;
constexpr int kBadWidth = 40608;
constexpr int kProblemAt = 40609;
constexpr int kNestedBrace = 40610;

} // namespace

const std::array<const char*, kPatternFieldCount>& patternFieldNames()
{
    // The parser casts an index into this list to PatternField, so the order must stay that of the
    // enum.
    static const std::array<const char*, kPatternFieldCount> names{
        "title", "artist", "album", "albumartist", "track", "tracktotal", "disc", "disctotal",
        "date", "year", "genre", "composer", "filename", "folder", "format",
    };
    return names;
}

QString PatternCheck::message() const
{
    // Positions count from 0 inside and from 1 for the reader: a problem at the first character is
    // shown as 1.
    return lang::caption(kProblemAt).arg(problem).arg(position + 1);
}

struct NamePattern::Node {
    enum class Kind { Text, Field, Optional };
    struct Choice {
        bool literal = false;
        QString text;              // the quoted text
        PatternField field{};
        int width = 0;             // zero padding of a number
    };
    // Text is the default on purpose of use: the parser sets only `text` on a literal node and
    // leaves the kind alone.
    Kind kind = Kind::Text;
    QString text;                  // Text: literal characters, '/' included
    std::vector<Choice> choices;   // Field
    std::vector<Node> children;    // Optional
};

namespace {

using Node = NamePattern::Node;

// Good for one run, since m_pos is not reset. It holds a reference, so the text must outlive it;
// parse() passes its own argument.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    bool run(std::vector<Node>& out, PatternCheck& check)
    {
        // Blanks alone are refused, but in any other pattern they are kept as literal text.
        if (m_text.trimmed().isEmpty())
            return fail(check, 0, lang::caption(kEmptyPattern));
        if (!sequence(out, check, -1))
            return false;
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement. Callers pass the false
    // on at once, so the first problem is the one kept.
    bool fail(PatternCheck& check, int position, const QString& problem)
    {
        check.position = position;
        check.problem = problem;
        return false;
    }

    // Reads nodes up to the end, or up to the ']' closing the '[' at `open` (-1: top level).
    bool sequence(std::vector<Node>& out, PatternCheck& check, int open)
    {
        QString text;
        // Ends the literal run gathered so far. It must come before a field or group is added to
        // keep the nodes in order, and it adds nothing for an empty run, as between
        // "{disc}{track}".
        const auto flush = [&] {
            if (!text.isEmpty()) {
                Node n;
                n.text = text;
                out.push_back(std::move(n));
                text.clear();
            }
        };
        // "{track:02} [{artist} - ]{title}" gives a field, the text " ", an optional node holding
        // a field and the text " - ", and a field.
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('{')) {
                flush();
                Node n;
                if (!field(n, check))
                    return false;
                out.push_back(std::move(n));
            } else if (c == QLatin1Char('}')) {
                // A '}' that closes a field is consumed by field(), so one met here has no
                // partner.
                return fail(check, m_pos, lang::caption(kBraceNotOpened));
            } else if (c == QLatin1Char('[')) {
                flush();
                // The position of the '[' serves twice: it tells the inner call that a ']' may end
                // it, and it is where a missing ']' is reported. Groups may nest.
                const int at = m_pos++;
                Node n;
                n.kind = Node::Kind::Optional;
                if (!sequence(n.children, check, at))
                    return false;
                out.push_back(std::move(n));
            } else if (c == QLatin1Char(']')) {
                if (open < 0)
                    return fail(check, m_pos, lang::caption(kBracketNotOpened));
                ++m_pos;
                flush();
                return true;
            } else {
                text += c;
                ++m_pos;
            }
        }
        flush();
        // The text ended inside a group. The report points at the opening bracket, as the end of
        // the text would not show which one is meant.
        if (open >= 0)
            return fail(check, open, lang::caption(kBracketNotClosed));
        return true;
    }

    // "{a|b:02|"text"}" at m_pos.
    bool field(Node& node, PatternCheck& check)
    {
        node.kind = Node::Kind::Field;
        const int open = m_pos++;
        for (;;) {
            while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
                ++m_pos;
            // Reached for a lone "{" and for "{artist|" at the end of the text; both are reported
            // at the opening brace.
            if (m_pos >= m_text.size())
                return fail(check, open, lang::caption(kBraceNotClosed));
            Node::Choice choice;
            const int start = m_pos;
            if (m_text.at(m_pos) == QLatin1Char('"')) {
                // Quoted text runs to the next quote with no way to escape one. Braces, brackets
                // and bars inside it are plain characters.
                const int close = m_text.indexOf(QLatin1Char('"'), m_pos + 1);
                if (close < 0)
                    return fail(check, m_pos, lang::caption(kQuoteNotClosed));
                choice.literal = true;
                choice.text = m_text.mid(m_pos + 1, close - m_pos - 1);
                m_pos = close + 1;
            } else {
                // A name runs up to the next separator.
                while (m_pos < m_text.size() && !QStringView(u"|}:{[]\" ").contains(m_text.at(m_pos)))
                    ++m_pos;
                const QString name = m_text.mid(start, m_pos - start).toLower();
                // The scan stopped at once on a separator, so m_pos still points at a character.
                // "{}", "{|artist}" and "{:02}" all end here.
                if (name.isEmpty()) {
                    const QChar c = m_text.at(m_pos);
                    if (c == QLatin1Char('{'))
                        return fail(check, m_pos, lang::caption(kNestedBrace));
                    return fail(check, m_pos, lang::caption(kEmptyField));
                }
                const auto& names = patternFieldNames();
                int found = -1;
                for (int i = 0; i < kPatternFieldCount; ++i) {
                    if (name == QLatin1String(names[size_t(i)]))
                        found = i;
                }
                // The name is matched in lower case, but the message quotes it as typed.
                if (found < 0)
                    return fail(check, start, lang::caption(kUnknownField).arg(m_text.mid(start, m_pos - start)));
                choice.field = PatternField(found);
                if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(':')) {
                    const int colon = m_pos++;
                    const int digits = m_pos;
                    while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                        ++m_pos;
                    bool ok = false;
                    const int width = m_text.mid(digits, m_pos - digits).toInt(&ok);
                    // ":02" and ":2" both mean width 2. A colon without digits fails in toInt(),
                    // and ":10" is out of range.
                    if (!ok || width < 1 || width > 9)
                        return fail(check, colon, lang::caption(kBadWidth));
                    choice.width = width;
                }
            }
            node.choices.push_back(choice);
            while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
                ++m_pos;
            if (m_pos >= m_text.size())
                return fail(check, open, lang::caption(kBraceNotClosed));
            const QChar c = m_text.at(m_pos);
            // Accepted only after a complete choice, so a parsed field has at least one;
            // "{artist|}" fails as an empty name on the next round.
            if (c == QLatin1Char('}')) {
                ++m_pos;
                return true;
            }
            if (c == QLatin1Char('|')) {
                ++m_pos;
                continue;
            }
            if (c == QLatin1Char('{'))
                return fail(check, m_pos, lang::caption(kNestedBrace));
            // A bracket cannot stand in a field, so it is taken as a sign that the '}' was
            // forgotten before it.
            if (c == QLatin1Char('[') || c == QLatin1Char(']'))
                return fail(check, open, lang::caption(kBraceNotClosed));
            // "{title x}": more after a name than a separator.
            int end = m_pos;
            while (end < m_text.size() && !QStringView(u"|}").contains(m_text.at(end)))
                ++end;
            // For "{title x}" the message names "title x", everything from the start of this
            // choice to the next bar or brace.
            return fail(check, start, lang::caption(kUnknownField).arg(m_text.mid(start, end - start).trimmed()));
        }
    }

    const QString& m_text;
    int m_pos = 0;
};

QString padded(const QString& value, int width)
{
    // An empty value stays empty, so that the next choice gets its turn instead of a row of zeros.
    if (width <= 0 || value.isEmpty())
        return value;
    for (const QChar c : value) {
        if (!c.isDigit())
            return value;
    }
    // With width 2, "7" becomes "07" and "123" stays as it is. A value with a character that is
    // not a digit, such as "A1", was returned unchanged above.
    return value.rightJustified(width, QLatin1Char('0'));
}

// Appends the nodes' text; false when a field among them is empty.
bool expandNodes(const std::vector<Node>& nodes, const FieldValues& values, QString& out)
{
    // An empty field does not stop the loop: expand() ignores the result at the top level and uses
    // all the text.
    bool complete = true;
    for (const Node& n : nodes) {
        switch (n.kind) {
        case Node::Kind::Text:
            out += n.text;
            break;
        case Node::Kind::Field: {
            QString value;
            // The first choice that is not empty wins: "{albumartist|artist|"Unknown"}" gives
            // "Unknown" when both fields are empty.
            for (const Node::Choice& choice : n.choices) {
                value = choice.literal ? choice.text : padded(values[choice.field], choice.width);
                if (!value.isEmpty())
                    break;
            }
            if (value.isEmpty())
                complete = false;
            out += value;
            break;
        }
        case Node::Kind::Optional: {
            QString inner;
            // A group with an empty field is dropped with its literal text: "{title}[ ({year})]"
            // without a year leaves just the title. The gap is not passed outwards, so an
            // enclosing group survives the loss of an inner one. A group without fields is kept.
            if (expandNodes(n.children, values, inner))
                out += inner;
            break;
        }
        }
    }
    return complete;
}

} // namespace

NamePattern NamePattern::parse(const QString& text, PatternCheck* check)
{
    NamePattern pattern;
    pattern.m_text = text;
    PatternCheck local;
    auto nodes = std::make_shared<std::vector<Node>>();
    Parser parser(text);
    pattern.m_valid = parser.run(*nodes, local);
    // After a failure the vector may hold the nodes read before the problem; they are discarded
    // with it.
    if (pattern.m_valid)
        pattern.m_nodes = std::move(nodes);
    // Replaces whatever the caller's object held. After a successful parse that is a default
    // PatternCheck, since the parser writes to it only on failure.
    if (check)
        *check = local;
    return pattern;
}

QString NamePattern::expand(const FieldValues& values) const
{
    QString out;
    // Values go in as given, without cleaning, and an empty field outside a group simply adds
    // nothing.
    if (m_valid && m_nodes)
        expandNodes(*m_nodes, values, out);
    return out;
}

PatternCheck checkPattern(const QString& text)
{
    PatternCheck check;
    NamePattern::parse(text, &check);
    return check;
}

} // namespace sw::naming
