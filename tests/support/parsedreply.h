#pragma once

#include "platform/network/httpreplyparser.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// What an HttpReplyParser made of a reply fed to it in @p pieces: its head, its body,
/// whether it ended or why it failed, and whether bytes were left past its end.
struct ParsedReply {
    int heads = 0;
    HttpReplyParser::Head head;
    QByteArray body;
    int emptyPieces = 0; // body pieces handed out with nothing in them
    bool ended = false;
    QString error;
    bool bytesLeft = false;
};

inline ParsedReply parseReply(const QList<QByteArray> &pieces, const QByteArray &method)
{
    HttpReplyParser parser;
    parser.reset(method);
    ParsedReply parsed;
    bool stopped = false;
    for (const QByteArray &piece : pieces) {
        parser.feed(piece);
        while (!stopped) {
            const HttpReplyParser::Event event = parser.next();
            if (event == HttpReplyParser::Event::NeedMore)
                break;
            switch (event) {
            case HttpReplyParser::Event::Head:
                ++parsed.heads;
                parsed.head = parser.head();
                break;
            case HttpReplyParser::Event::Body: {
                const QByteArray bytes = parser.takeBody();
                parsed.emptyPieces += bytes.isEmpty() ? 1 : 0;
                parsed.body += bytes;
                break;
            }
            case HttpReplyParser::Event::End: parsed.ended = stopped = true; break;
            case HttpReplyParser::Event::Error: parsed.error = parser.errorString(); stopped = true; break;
            case HttpReplyParser::Event::NeedMore: break;
            }
        }
    }
    parsed.bytesLeft = parsed.ended && parser.hasBytesLeft();
    return parsed;
}
