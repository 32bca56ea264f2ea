// Reading a saved RTF file back through Debian's unrtf, as a user's RTF reader would.
#pragma once

#include "test_platform.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tools_test {

// Characters back from the numeric and named entities of unrtf's HTML.
inline QString decodeEntities(const QString& html)
{
    QString text;
    QRegularExpression entity(QStringLiteral("&(#(\\d+)|amp|lt|gt|quot|nbsp);"));
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        text += html.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (!m.captured(2).isEmpty()) text += QChar(m.captured(2).toInt());
        else if (name == u"amp") text += u'&';
        else if (name == u"lt") text += u'<';
        else if (name == u"gt") text += u'>';
        else if (name == u"quot") text += u'"';
        else text += u' ';
        last = m.capturedEnd();
    }
    text += html.mid(last);
    return text;
}

// The text of the document's body: unrtf --html keeps \uN characters as numeric entities,
// which are turned back into characters here; tags and the head are dropped.
inline QString readRtfBack(const QString& path)
{
    QString html = rtfAsHtml(path);
    qsizetype body = html.indexOf(QStringLiteral("<body>"));
    if (body >= 0) html = html.mid(body + 6);
    html.replace(QRegularExpression(QStringLiteral("<br\\s*/?>")), QStringLiteral("\n"));
    html.replace(QRegularExpression(QStringLiteral("</?p[^>]*>")), QStringLiteral("\n"));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return decodeEntities(html);
}

// The runs of text that an RTF reader shows in `colour` (for instance "#ff0000").
inline QStringList rtfTextIn(const QString& path, const QString& colour)
{
    QStringList runs;
    QRegularExpression run(QStringLiteral("<font color=\"%1\">([^<]*)</font>").arg(colour));
    for (auto it = run.globalMatch(rtfAsHtml(path)); it.hasNext();) runs << decodeEntities(it.next().captured(1));
    return runs;
}

// The document's non-empty lines, blanks at their ends kept.
inline QStringList rtfLines(const QString& path)
{
    return readRtfBack(path).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace tools_test
