// Base64 decoding and the Basic scheme of the Authorization header.
#include "BasicCredentials.h"

#include <gtest/gtest.h>

using server::auth::BasicAuthorization;
using server::auth::decodeBase64;
using server::auth::encodeBase64;

namespace {

std::string enc(const std::string &text)
{
    return encodeBase64(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

} // namespace

TEST(Base64, EncodesWithPadding)
{
    EXPECT_EQ(enc(""), "");
    EXPECT_EQ(enc("f"), "Zg==");
    EXPECT_EQ(enc("fo"), "Zm8=");
    EXPECT_EQ(enc("foo"), "Zm9v");
    EXPECT_EQ(enc("foob"), "Zm9vYg==");
    EXPECT_EQ(enc("\xff\xfe\xfd"), "//79");
}

TEST(Base64, DecodesUpToTheFirstCharacterOutsideTheAlphabet)
{
    struct Case {
        const char *in;
        std::string out;
    } cases[] = {
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYg", "foob"},          // no padding needed
        {"Zm9vYmE", "fooba"},        // a group of three gives two bytes
        {"Zm9vY", "foo"},            // a group of one adds nothing
        {"Zh", "f"},                 // left-over bits are dropped unchecked
        {"Zm9v=YmFy", "foo"},        // nothing after the first "="
        {"Zm9v YmFy", "foo"},        // a blank ends the text
        {"Zm9v\nYmFy", "foo"},       // so does a line break
        {"//79", "\xff\xfe\xfd"},
        {"", ""},
        {"*Zm9v", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeBase64(c.in), c.out) << c.in;
}

TEST(BasicAuthorization, HeaderTable)
{
    struct Case {
        std::string value;
        std::string user;
        std::string password;
        bool basic;
    } cases[] = {
        {"Basic " + enc("demo:s3cret"), "demo", "s3cret", true},
        {"Basic " + enc("demo:a:b"), "demo", "a:b", true},       // further colons: password
        {"Basic " + enc("demo:"), "demo", "", true},
        {"Basic " + enc(":pw"), "", "pw", true},
        {"Basic " + enc("nocolon"), "", "", true},
        {"Basic !!!!", "", "", true},                             // not base64
        {"Basic  " + enc("demo:s3cret"), "", "", true},          // two blanks: decodes nothing
        {"Basic ", "", "", false},
        {"basic " + enc("demo:s3cret"), "", "", false},
        {"Basic" + enc("demo:s3cret"), "", "", false},
        {"Bearer " + enc("demo:s3cret"), "", "", false},
        {"", "", "", false},
    };
    for (const Case &c : cases) {
        BasicAuthorization header;
        header.parse(c.value);
        EXPECT_EQ(header.value(), c.value);
        EXPECT_EQ(header.basicUser, c.user) << c.value;
        EXPECT_EQ(header.basicPassword, c.password) << c.value;
        EXPECT_EQ(header.isBasic(), c.basic) << c.value;
    }
}

// Only a value that is one credential goes on to the password check; the
// decoder still reads the first token of any other.
TEST(BasicAuthorization, OneCredentialOrNone)
{
    const std::string right = "Basic " + enc("demo:s3cret");
    const std::string wrong = "Basic " + enc("demo:wrong");
    struct Case {
        std::string value;
        bool one;
    } cases[] = {
        {right, true},
        {right + "  \t", true},                // trailing blanks
        {"Basic " + enc("demo:s3cre"), true},  // its padding
        {"Basic Zm9v-._~", true},               // the other token68 characters
        {right + ", " + wrong, false},          // a list
        {right + "," + wrong.substr(6), false},
        {right + " " + wrong.substr(6), false}, // a second token
        {right + "=junk", true},                // one word: the decoder stops at "="
        {right + ";", true},
        {right + "; x", false},
        {"Basic  " + enc("demo:s3cret"), false}, // no token after the blank
        {"Basic ", false},
        {"Basic =", false},
        {"Bearer abc", false},
    };
    for (const Case &c : cases) {
        BasicAuthorization header;
        header.parse(c.value);
        EXPECT_EQ(header.oneCredential(), c.one) << c.value;
    }
    BasicAuthorization list;
    list.parse(right + ", " + wrong);
    EXPECT_EQ(list.basicUser, "demo"); // the decoder is left as it is
    EXPECT_EQ(list.basicPassword, "s3cret");
}

TEST(BasicAuthorization, FreshHeaderHoldsNone)
{
    BasicAuthorization header;
    EXPECT_EQ(header.value(), "NONE");
    EXPECT_EQ(header.basicUser, "");
    EXPECT_FALSE(header.isBasic());
}
