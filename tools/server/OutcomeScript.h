#pragma once
// What the stand-in servers answer, as settings of "key=value" lines: from --script FILE, from
// --set, and at run time from POST /__control. A text with one bad line changes nothing.
//
//   goodsCount=40            goods in the catalogue (0..1000)
//   goodsVersion=1           the list's "timestamp"; changing it makes the program re-read the list
//   scanAfterPolls=3         the code counts as scanned at this scan poll
//   confirmAfterPolls=2      the confirm poll that brings the outcome
//   loginOutcome=confirm     confirm | cancel (once per code, then confirm) | expire
//   pollHoldMs=1000          how long a poll without news is held before "408"
//   loginError=0             an errcode every token login gets (0: none)
//   chances=3  balance=0     a new account's lottery chances and phone-bill balance (hundredths)
//   clickGrants=3            goods clicks of an account that each grant a chance
//   introStoreMiB=0          MiB the rule page writes into IndexedDB, one MiB a record; then it
//                            fetches intro.html?stored=<MiB written> (or ?storeFailed=<MiB>)
//   tokenLength=32           hex digits of a new account's token
//   loginToken=              the token every successful login replies with instead of the
//                            account's own, as a JSON string ("NEW\r\nTAIL", "\"quoted\"",
//                            "NEW\u0000TAIL"), so that any text a hostile server may give can be
//                            given; empty: the account's own
//   sessionLength=32         hex digits of a session cookie's value (its signature, koa:sess.sig,
//                            is a cookie of its own)
//   drawResults=2,7,0        prize ids the draws give, in turn
//   drawHolds=1,0            whether each draw's reply, in turn, waits once drawn (1) until
//                            drawHolds is given again (an earlier draw's reply can then come
//                            after a later one's)
//   prizeVersion=1           goes into the lottery's itemsHash; changing it changes the hash
//   prizeCount=8             items of the lottery (8..1000); item n is prize n % 8 with pictures
//                            of its own (/img/prize/n.png, /img/icon/n.png)
//   goodsPictureSize=0       goods thumbnails are blank PNGs this many pixels a side, a few KiB
//                            each however large (0: the drawn 160-pixel parcels)
//   pictureKind=drawn        or what a hostile server sends as every picture: svg-turbulence,
//                            svg-blur, gif-4096, png-4096, png-8192, jpeg-8000 or jpeg-scans
//   goodsPictureKind=drawn   the goods thumbnails' own kind (drawn or one of those), over
//                            pictureKind; unset, they follow it
//   qrPictureKind=drawn      the QR login picture's own kind, so too
//   nicknameLength=0         characters of the nickname a login gives (0: the account's own name);
//                            the account's name is repeated to that length
//   firstGoodsNameLength=0   characters of the first goods' name in the list (0: its own name),
//                            repeated to that length as the nickname is
//   flood.query_goods_list=objects   the goods list filled to the program's 16 MiB reply bound
//                            with {} (objects), 0 (zeros) or real-looking goods (goods); 0: none
//   flood.getLotteryInfo=objects     the lottery's items filled so (objects or zeros)
//   error.<name>=-105        an errcode that request <name> gets (0 clears), e.g. error.draw
//   status.<name>=500        an HTTP status that request <name> gets (0 clears)
//   delay.<name>=2000        milliseconds before request <name> is answered
//   hold.<name>=1            request <name> waits, once counted, until hold.<name>=0 lets every
//                            held one go on (then any delay, status or error as above)
// <name> is the last segment of an API path: query_goods_list, up_goods_show, up_user_click,
// checkOnlineStatus, mmCallback, login, getProgress, getLotteryInfo, draw, lockReport; and
// goods_picture, the goods thumbnails, and prize_picture, the prize pictures and icons (status and
// delay only).

#include <json/json.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The text the introStoreMiB records are made of.
inline constexpr char kIntroStoreProbe[] = "tradelark-indexeddb-probe ";

class OutcomeScript {
 public:
  OutcomeScript();

  // "" when every line was applied, else the first bad line and why (nothing applied then).
  std::string Apply(const std::string& text);

  int Int(const std::string& key) const;
  std::string Text(const std::string& key) const;
  // The text a key holds as a JSON string; "" when it holds none.
  std::string JsonText(const std::string& key) const;
  // The scripted errcode, HTTP status, delay or hold of a request; 0 for none.
  int Injected(const std::string& kind, const std::string& name) const;
  // The prize id of the next draw, taken from drawResults in turn.
  int NextDrawResult();
  // Whether the next draw's reply waits, taken from drawHolds in turn: the number of times
  // drawHolds was given so far, which it waits to see change; nullopt when it does not wait.
  std::optional<int> NextDrawHold();
  int DrawHoldsGiven() const;
  Json::Value ToJson() const;

 private:
  std::string Check(const std::string& key, const std::string& value) const;

  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_values;
  std::size_t m_drawCount = 0;
  std::size_t m_drawHoldCount = 0;
  int m_drawHoldsGiven = 0;
};
