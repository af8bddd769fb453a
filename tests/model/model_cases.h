// Table rows for the document tests: each model class with its fresh
// document, a fully set document and the round trip through from_json.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// A provider status with every bit set, as the operations hand it over.
constexpr uint32_t kBadStatus = 0xFFFFFFFFu;

template <class T, class = void>
struct HasToJsonObject : std::false_type {};
template <class T>
struct HasToJsonObject<T, std::void_t<decltype(std::declval<const T &>().toJsonObject())>>
    : std::true_type {};

// Writes over a value that holds something, so every row also checks that
// to_json starts from null.
template <class T>
std::string written(const T &o)
{
    nlohmann::json j = {{"stale", 1}};
    to_json(j, o);
    return j.dump();
}

struct DocumentCase {
    std::string name;
    std::string expectFresh;
    std::string expectFull;
    bool expectToJsonObject;
    std::function<std::string()> fresh;
    std::function<std::string()> full;
    std::function<void()> checkRoundTrip;
    std::function<void()> checkToJsonObject;
    std::function<bool()> hasToJsonObject;
};

template <class T>
DocumentCase documentCase(std::string name, void (*fill)(T &), std::string expectFresh,
                          std::string expectFull, bool expectToJsonObject)
{
    DocumentCase c;
    c.name = std::move(name);
    c.expectFresh = std::move(expectFresh);
    c.expectFull = std::move(expectFull);
    c.expectToJsonObject = expectToJsonObject;
    c.fresh = [] { return written(T()); };
    c.full = [fill] {
        T o;
        fill(o);
        return written(o);
    };
    c.checkRoundTrip = [fill] {
        T a;
        fill(a);
        nlohmann::json j = a;
        T b;
        from_json(j, b);
        EXPECT_TRUE(b == a);
        EXPECT_FALSE(b != a);
        EXPECT_EQ(written(b), j.dump());
        EXPECT_TRUE(a != T()) << "the filled object differs from a fresh one";
    };
    c.checkToJsonObject = [fill] {
        if constexpr (HasToJsonObject<T>::value) {
            T fresh;
            EXPECT_EQ(fresh.toJsonObject().dump(), written(fresh));
            T o;
            fill(o);
            EXPECT_EQ(o.toJsonObject().dump(), written(o));
        }
    };
    c.hasToJsonObject = [] { return HasToJsonObject<T>::value; };
    return c;
}

inline void PrintTo(const DocumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class DocumentTest : public ::testing::TestWithParam<DocumentCase> {};

struct DocumentCaseName {
    std::string operator()(const ::testing::TestParamInfo<DocumentCase> &info) const
    {
        return info.param.name;
    }
};
