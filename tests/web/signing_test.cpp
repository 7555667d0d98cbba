// Signing, encoding and the reply readers of the microblog client, against outside oracles
// (RFC vectors, Python's urllib and html, oauthlib).
#include <gtest/gtest.h>

#include <cstdlib>

#include "plugins/hmac_mbs.h"
#include "plugins/json_mbs.h"
#include "plugins/text_mbs.h"
#include "tests/support/test_support.h"
#include "tests/web/web_support.h"
#include "web/tweet_support.h"
#include "web/twitter_oauth.h"

namespace {

using webtest::Python;

TEST(Signing, HmacSha1MatchesRfc2202) {
  struct Case {
    std::string key, data, hex;
  };
  // SHA-1 works on blocks of 64 bytes. The 20-byte and 4-byte keys are padded to a block, while
  // the 80-byte keys are longer than one and must be hashed to 20 bytes first, so the table takes
  // both ways through the key step.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    std::string hex = testsupport::Hex(plugins::HMAC_SHA1MBS(c.key, c.data));
    // The RFC digests are plain lower-case hex, so blanks and upper case are taken out of the dump
    // before the comparison.
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    for (char& ch : hex) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(hex, c.hex) << c.data;
  }
}

TEST(Signing, RfcExampleSignatureAndOauthlibAgree) {
  // RFC 5849 1.2: the signed photo request.
  const std::string base =
      "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
      "%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202%26oauth_token"
      "%3Dnnch734d00sl2jdk%26size%3Doriginal";
  // The HMAC key is the two secrets joined by '&', here kd94hf93k423kf44&pfkkdhi9sl3r4s00, and the
  // digest is given in Base64.
  EXPECT_EQ(TwitterOAuth::SignatureOf(base, "kd94hf93k423kf44", "pfsferu6ol9j7j98"), "MdpQcU8iPSUjWoN/UDMsK2sui9I=");

  // Our requests, checked by oauthlib's base string and signature over the same address and query:
  // no token, a token with verifier, a trailing parameter whose encoded blank is encoded again.
  TwitterOAuth::gConsumer_Key = "dpf43f3p2l4k3l03";
  // The blank, '&' and '+' make the secret one that has to be percent-encoded before it goes into
  // the key: it becomes kd94hf93k423kf44%20%26%2B. Left as it is, its '&' could not be told from
  // the one that joins the two secrets.
  TwitterOAuth::gConsumer_Secret = "kd94hf93k423kf44 &+";
  TwitterOAuth::gOAuth_Verifier = "1234567";
  struct Case {
    std::string method, address, token, secret, trailing;
    bool verifier;
  };
  // The token secrets also hold characters that need encoding ('/', '%' and '&'). Only the second
  // case asks for the verifier, though the global is set for all three.
  const Case cases[] = {
      {"GET", "https://127.0.0.1:8443/oauth/request_token", "", "", "", false},
      {"POST", "https://127.0.0.1:8443/oauth/access_token", "req-0", "reqsecret/0", "", true},
      {"POST", "https://127.0.0.1:8443/statuses/update.xml", "tok", "s%e&c",
       "status=" + TwitterOAuth::PercentEncode("a&b=c+d%e \xC3\xBC"), false},
  };
  for (const Case& c : cases) {
    // Nonce and time stamp are passed in, so each run signs the same text and a failure can be
    // repeated.
    auto parts = TwitterOAuth::Sign(c.method, c.address, c.token, c.secret, "", c.trailing, c.verifier,
                                    "kllo9940pd9333jh", "1191242096");
    if (c.trailing.empty()) {
      EXPECT_TRUE(parts.parameters.rfind("oauth_consumer_key=", 0) == 0) << parts.parameters;
      EXPECT_TRUE(parts.parameters.ends_with("oauth_version=1.0")) << parts.parameters;
    } else {
      // The trailing parameter stands behind oauth_version, and "status" also sorts after every
      // "oauth_" name. The order therefore agrees with the sorted one oauthlib makes; a trailing
      // name that sorts earlier would give another base string there.
      EXPECT_TRUE(parts.parameters.ends_with("&oauth_version=1.0&" + c.trailing)) << parts.parameters;
      // The value is encoded once for the request and once more as part of the base string: '&'
      // becomes %26 and then %2526, the blank %20 and then %2520.
      EXPECT_NE(parts.baseString.find("status%3Da%2526b%253Dc%252Bd%2525e%2520%25C3%25BC"), std::string::npos)
          << parts.baseString;
    }
    // parse_qsl undoes one level of encoding, and oauthlib then sorts and encodes afresh, so its
    // base string owes nothing to our order or encoding. keep_blank_values keeps a parameter with
    // an empty value, which would otherwise be dropped. The texts are pasted between single
    // quotes, so no case may hold a quote or a backslash.
    const std::string out = Python(
        "from oauthlib.oauth1.rfc5849 import signature as s\n"
        "import urllib.parse\n"
        "q = urllib.parse.parse_qsl('" + parts.parameters + "', keep_blank_values=True)\n"
        "b = s.signature_base_string('" + c.method + "', s.base_string_uri('" + c.address + "'), "
        "s.normalize_parameters(q))\n"
        "print(b)\n"
        "print(s.sign_hmac_sha1(b, '" + TwitterOAuth::gConsumer_Secret + "', '" + c.secret + "'))\n");
    EXPECT_EQ(out, parts.baseString + "\n" + parts.signature + "\n");
  }
  // The consumer values and the verifier are globals of the whole program and would reach later
  // tests. The checks above are EXPECT, not ASSERT, so this line is reached when one of them
  // fails.
  TwitterOAuth::ResetForTests();
}

TEST(Signing, PercentEncodingMatchesUrllib) {
  std::string all;
  // Every byte value but zero. The bytes from 128 up are not valid UTF-8 in this order, so the
  // encoder has to work byte by byte and not by character.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string texts[] = {"a&b=c+d%e \xC3\xBC", "~-._ AZaz09", "\xF0\x9F\x98\x80/?#[]@!$'()*,;", all};
  for (const std::string& t : texts) {
    std::string path = testsupport::ScratchDir("web-enc") + "/in.bin";
    webtest::WriteFile(path, t);
    // The text goes through a file, which spares quoting raw bytes in Python source. safe=''
    // matters because urllib leaves '/' alone by default, where OAuth needs %2F.
    std::string expected = Python("import urllib.parse\nprint(urllib.parse.quote_from_bytes(open('" + path +
                                  "','rb').read(), safe=''), end='')\n");
    EXPECT_EQ(TwitterOAuth::PercentEncode(t), expected);
  }
}

TEST(Signing, TimeStampIgnoresTheTimeZone) {
  for (const char* zone : {"UTC", "Asia/Tokyo"}) {
    testsupport::ScopedEnv tz("TZ", std::string(zone));
    long long ours = std::atoll(TwitterOAuth::MakeTimeStamp().c_str());
    long long date = std::atoll(testsupport::ShellOutput(std::string("TZ=") + zone + " date +%s").c_str());
    // Both count seconds since 1970 in UTC. One second is allowed because the clock may tick
    // between the two readings; local time taken for UTC would be 32400 seconds off in Tokyo.
    EXPECT_LE(std::llabs(ours - date), 1) << zone;
    EXPECT_EQ(TwitterOAuth::MakeTimeStamp().find_first_not_of("0123456789"), std::string::npos);
  }
}

TEST(Signing, NonceCharacters) {
  // A count below 1 still gives one character, so 0 and -5 both expect a size of 1.
  for (int count : {32, 0, -5}) {
    std::string nonce = TwitterOAuth::RandomString(count);
    EXPECT_EQ(nonce.size(), count < 1 ? 1u : static_cast<size_t>(count));
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << nonce;
  }
  EXPECT_NE(TwitterOAuth::RandomString(32), TwitterOAuth::RandomString(32));
}

TEST(Replies, TokenValuesAndPin) {
  using TwitterOAuth::ReplyValue;
  EXPECT_EQ(ReplyValue("oauth_token=T&oauth_token_secret=S&x=1", "oauth_token"), "T");
  // oauth_token is also the beginning of oauth_token_secret. With the longer name first, a search
  // for the bare name would stop at the wrong parameter, so the name must match up to its '='.
  EXPECT_EQ(ReplyValue("oauth_token_secret=S&oauth_token=T&x=1", "oauth_token"), "T");
  EXPECT_EQ(ReplyValue("oauth_token_secret=S&oauth_token=T&x=1", "oauth_token_secret"), "S");
  EXPECT_EQ(ReplyValue("oauth_token=T&oauth_token_secret=S", "screen_name"), "");

  struct Case {
    std::string page, pin;
  };
  // The tag may be in either case and its id with or without quotes. Inner tags and blanks are
  // dropped from the content, which is how "12 34" comes out as 1234; a page without the element
  // gives an empty PIN.
  const Case cases[] = {
      {"<html><div id=\"oauth_pin\">\n    1234567\n</div></html>", "1234567"},
      {"<DIV id=oauth_pin>\r\n\t<code> 7654321 </code></div>", "7654321"},
      {"<html><body>Sign in</body></html>", ""},
      {"<div id=\"oauth_pin\"> 12 34", "1234"},  // no closing tag: to the end
  };
  for (const Case& c : cases) EXPECT_EQ(TwitterOAuth::GetOAuthPin(c.page), c.pin) << c.page;
}

TEST(Replies, UnicodeEscapes) {
  struct Case {
    std::string in, out;
  };
  // The pair d83d, de00 is joined as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, four bytes in
  // UTF-8. A half on its own becomes U+FFFD, and an escape without four hex digits stays in the
  // text.
  const Case cases[] = {
      {"plain", "plain"},
      {"\\u3042!", "\xE3\x81\x82!"},
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},  // a pair joined
      {"a\\ud83d b", "a\xEF\xBF\xBD b"},        // lone halves
      {"\\udc00", "\xEF\xBF\xBD"},
      {"cut \\u30", "cut \\u30"},  // too short at the end: kept as it is
      {"\\u30zz", "\\u30zz"},
      {"\\U0041", "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(TwitterOAuth::DecodeUnicodeString(c.in), c.out) << c.in;
}

TEST(Replies, StatusFromUploadReply) {
  struct Case {
    std::string reply, status;
  };
  // The status is text, a blank and url. Both members must be there, though text may be empty, and
  // the last of two url members wins. In the second case JSON decoding leaves a\/b, and the
  // backslash before the slash is then dropped too.
  const Case cases[] = {
      {R"({"text":"hi","url":"http:\/\/p.example\/x"})", "hi http://p.example/x"},
      {R"({"text":"\u3042 a\\\/b","url":"u"})", "\xE3\x81\x82 a/b u"},
      // A literal backslash-u typed by the user is not decoded a second time.
      {R"({"text":"\\u3042","url":"u"})", "\\u3042 u"},
      {R"({"url":"first","text":"t","url":"second"})", "t second"},
      {R"({"text":"","url":"http://p/x"})", " http://p/x"},
      {R"({"text":"no link"})", ""},
      {R"({"errors":[{"code":401}]})", ""},
      {R"({"text":"hi","url":"http:\/\/p)", ""},  // cut
      {R"({"text":"\u30","url":"x"})", ""},      // a cut escape
      {"{\"text\":\"\xC3\x28\",\"url\":\"x\"}", ""},  // invalid UTF-8
      {"", ""},
      {"[1,2]", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TwitterOAuth::GetPostMsgV2(c.reply), c.status) << c.reply;
  // Any reply gives an empty status while gOAuthStatus is not 0, even the first one, which was
  // read well above. It is set back for the tests that follow.
  TwitterOAuth::gOAuthStatus = 7;
  EXPECT_EQ(TwitterOAuth::GetPostMsgV2(cases[0].reply), "");
  TwitterOAuth::gOAuthStatus = 0;
}

TEST(Replies, JsonTreeKeepsOrderAndDuplicates) {
  auto root = plugins::JSONMBS::Parse(R"({"b":1,"a":{"x":[true,null,"s"]},"b":"two"})");
  ASSERT_TRUE(root);
  std::vector<std::string> names, values;
  for (auto m = root->ChildNode(); m; m = m->NextNode()) {
    names.push_back(m->Name());
    values.push_back(m->ValueString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "b"}));
  // An object has no text of its own, so "a" gives an empty value string.
  EXPECT_EQ(values, (std::vector<std::string>{"1", "", "two"}));
  // Child counts from 0: Child(1) is "a", and its first child is the array "x".
  auto items = root->Child(1)->ChildNode();
  ASSERT_TRUE(items && items->IsArray());
  EXPECT_EQ(items->ChildCount(), 3);
  EXPECT_EQ(items->Child(2)->ValueString(), "s");

  std::string error;
  EXPECT_FALSE(plugins::JSONMBS::Parse("{\"a\":", &error));
  EXPECT_FALSE(error.empty());
  // Brackets nested 100,000 deep are well formed but refused; a parser that recursed for each
  // level could run out of stack.
  EXPECT_FALSE(plugins::JSONMBS::Parse(std::string(100000, '[') + std::string(100000, ']')));

  // A reply is read within a size and a value budget: an 8 MiB array of zeros, or 150,000 values in
  // under 1 MiB, is refused before it is built; a reply of ordinary size is read whole.
  auto zeros = [](size_t n) {
    std::string text = "[0";
    for (size_t i = 1; i < n; ++i) text += ",0";
    return text + "]";
  };
  struct Case {
    std::string text;
    bool read;
  };
  // n zeros take 2n + 1 bytes: the first text is 8,388,609 bytes long, the second only 300,001, so
  // that one can fail on its number of values alone. The long string has many bytes but few
  // values. In the last, kMaxNodes - 1 zeros and the array around them make exactly kMaxNodes.
  const Case budget[] = {
      {zeros(4 << 20), false},
      {zeros(150000), false},
      {"{\"url\":\"" + std::string(900000, 'u') + "\"}", true},
      {zeros(plugins::JSONMBS::kMaxNodes - 1), true},
  };
  for (const Case& c : budget) {
    error.clear();
    auto parsed = plugins::JSONMBS::Parse(c.text, &error);
    EXPECT_EQ(parsed != nullptr, c.read) << c.text.size() << " bytes: " << error;
    if (!c.read) {
      // The message must begin with kOverBudget, which tells a refusal for size from a syntax
      // error.
      EXPECT_EQ(error.rfind(plugins::JSONMBS::kOverBudget, 0), 0u) << error;
    }
  }
}

TEST(Replies, ShortLink) {
  struct Case {
    std::string reply, link;
  };
  // The link is found by its text and not by parsing JSON: the name, a colon, one blank and a
  // quote. That is why "url":"x" without the blank is passed over and "first" is taken. The link
  // ends at the next quote and comma.
  const Case cases[] = {
      {"{\"status_code\":200,\"data\":{\"url\": \"http:\\/\\/s.example\\/a\",\r\n \"hash\":\"a\"}}", "http://s.example/a"},
      {"{\"data\":{\"url\": \"http://s.example/b\"}}", "http://s.example/b\"}}"},  // no quote-comma: to the end
      {"{\"status_code\":500,\"status_txt\":\"INVALID_LOGIN\"}", ""},
      {"{\"url\":\"x\", \"url\": \"first\", \"url\": \"second\"", "first"},
  };
  for (const Case& c : cases) EXPECT_EQ(TweetSupport::ShortLinkFromReply(c.reply), c.link) << c.reply;
}

TEST(Replies, HtmlReferencesMatchPython) {
  // In the last text a search for ';' from each '&' to the end would take about 200,000 x 120,000
  // steps, so the decoder has to limit how far it looks.
  const std::string texts[] = {
      "&lt;a href=&quot;http://t.example/1?a=1&amp;b=2&quot;&gt;x&lt;/a&gt;",
      "caf&eacute; &copy; &#12354;&#x1F600; &nbsp;&hellip;&euro;&apos;",
      "&unknown; &amp &#xZZ; & ; &#;",
      // Many '&' without a ';' within reach, then references at the end.
      std::string(200000, '&') + std::string(20000, 'x') + "&lt;&#65;",
  };
  for (const std::string& t : texts) {
    std::string path = testsupport::ScratchDir("web-html") + "/in.txt";
    webtest::WriteFile(path, t);
    std::string expected =
        Python("import html,sys\nsys.stdout.buffer.write(html.unescape(open('" + path + "',encoding='utf-8').read()).encode())\n");
    if (t.find("&amp ") != std::string::npos) {
      // Python also reads some names without their semicolon (a later HTML rule); we read HTML 4.
      EXPECT_EQ(plugins::DecodingFromHTMLMBS(t), "&unknown; &amp &#xZZ; & ; &#;");
    } else {
      EXPECT_EQ(plugins::DecodingFromHTMLMBS(t), expected) << t;
    }
  }
  // C3 opens a two-byte character, but 28 cannot continue it. Only C3 is replaced, and the '(' is
  // kept.
  EXPECT_EQ(plugins::DecodingFromHTMLMBS("a\xC3\x28z"), "a\xEF\xBF\xBD(z");
}

TEST(Replies, CharactersLeftCountsCodePoints) {
  EXPECT_EQ(TweetSupport::CharactersLeft("", false), 140);
  EXPECT_EQ(TweetSupport::CharactersLeft(std::string(114, 'a'), true), 0);
  EXPECT_EQ(TweetSupport::CharactersLeft(std::string(141, 'a'), false), -1);
  // Two characters in six bytes: 140 - 2 = 138, where counting bytes would give 134.
  EXPECT_EQ(TweetSupport::CharactersLeft("\xF0\x9F\x98\x80\xC3\xBC", false), 138);
}

}  // namespace
