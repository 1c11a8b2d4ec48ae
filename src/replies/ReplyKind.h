#pragma once
// What a reader made of one server reply. Replies are outside input: a reply of the wrong shape
// is Unreadable whole, so that nothing of it is applied; Refused is the server's no (an
// "errcode", an expired or cancelled code), Accepted carries what was read.

enum class ReplyKind { Unreadable, Refused, Accepted };
