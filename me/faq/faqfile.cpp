/*
 * Turns the bytes of the FAQ document into sections of questions in the document's own order, and
 * names the path the document is fetched from.
 */
#include "faqfile.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

using namespace Qt::Literals::StringLiterals;

namespace FaqFile {

QString path()
{
    return u"/public/data/faq_ios.json"_s;
}

QList<FaqSection> parse(QByteArrayView json)
{
    BackgroundWork::probeHere(kRowsBuiltLabel);
    const std::optional<ReplyValue> document = ReplyValue::parse(json);
    if (!document)
        return {};
    const ReplyValue info = objectForKeyNotNull(*document, "info"_L1);
    QList<FaqSection> sections;
    for (const ReplyValue &entry : info) {
        if (!entry.isObject())
            continue;
        FaqSection section;
        section.title = textForKey(entry, "title"_L1);
        for (const ReplyValue &question : objectForKeyNotNull(entry, "content"_L1)) {
            if (question.isObject())
                section.content.append({textForKey(question, "subTitle"_L1), textForKey(question, "desc"_L1)});
        }
        // A section whose questions were all skipped is still appended, so its title row shows
        // with nothing under it.
        sections.append(std::move(section));
    }
    return sections;
}

} // namespace FaqFile
