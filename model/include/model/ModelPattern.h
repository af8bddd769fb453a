// The REST model class mechanism: a model class is declared by its key list
// and everything else is derived from that list.
//
// A key list is a macro taking two macro names, one per kind of key, and
// naming the keys in field order (one key a line, the lines continued with
// a backslash):
//
//   #define FCM_FIELDS_FcLunInfoListReply(REQ, OPT)
//       REQ(ReturnCode, int64_t)
//       REQ(FcLunCount, int64_t)
//       OPT(FcLunList, std::vector<FcLunData>, isFcLunListSet)
//
//   REQ(Key, Type)          a required key: getKey, setKey
//   OPT(Key, Type, IsSet)   an optional key with its is-set flag: getKey,
//                           setKey, IsSet (the is-set test, named in full
//                           because the families name it differently:
//                           isKeySet or keyIsSet), unsetKey
//
// Key is the JSON key exactly as written, and must be an identifier. Type is
// one of std::string, int32_t, int64_t, bool, std::vector<std::string>,
// std::vector<int64_t>, another model class or a std::vector of one.
//
// The class itself:
//
//   class FcLunInfoListReply {
//       FCM_MODEL_CLASS(FcLunInfoListReply, FCM_FIELDS_FcLunInfoListReply,
//                       fcm::model::DocumentForm)
//       nlohmann::json toJsonObject() const;   // only where the class has it
//   };
//   FCM_MODEL_JSON_DECL(FcLunInfoListReply)
//
// and in its source file, inside the same namespace:
//
//   FCM_MODEL_DEFINE(FcLunInfoListReply)
//   FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcLunInfoListReply)
//
// This gives the constructor (every value at its default, every flag clear),
// the virtual destructor, copies, the accessors, validate() /
// validate(msg) / validate(msg, pathPrefix), operator== and operator!=, and
// the free functions to_json and from_json that nlohmann json finds by
// argument-dependent lookup.
//
// What every class shares:
// - to_json resets the target to null, then writes required keys always,
//   optional scalars when set, optional lists when set or not empty. A class
//   that writes nothing stays null. Keys come out in byte order (the
//   library's object is a sorted map).
// - from_json reads required keys with at() (missing key: out_of_range 403,
//   not an object: type_error 304) and optional keys only when j is an
//   object holding them, setting the flag after the value is read.
// - operator== visits the fields in order; an optional field matches when
//   unset on both sides, or set on both with equal values.
// - validate(msg, pathPrefix) checks no value (no field carries a
//   constraint); it visits the elements of model lists (an optional list
//   only when set), so a later class with a real constraint plugs in.
//
// The form decides the two points where the families differ:
// - DocumentForm (adapter, host, LUN, target, statistics, diagnostic and
//   configuration documents): lists are read through the library's own
//   conversion, which replaces the list; element paths are
//   "<path>.<field>[i]".
// - PortForm (port documents): list elements are appended one by one to
//   what the list holds, the flag set only once all are read; element
//   paths are "<path>.<field>[i].<field>".
#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/ModelHelpers.h"

namespace fcm::model {

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Numbers and booleans are passed by value, texts, lists and models by
// const reference.
template <class T>
using Param = std::conditional_t<std::is_arithmetic_v<T>, T, const T &>;

template <class C, class T>
struct RequiredField {
    const char *key;
    T C::*member;
};

template <class C, class T>
struct OptionalField {
    const char *key;
    T C::*member;
    bool C::*isSet;
};

template <class C, class T>
std::tuple<RequiredField<C, T>> required(const char *key, T C::*member)
{
    return std::tuple<RequiredField<C, T>>({key, member});
}

template <class C, class T>
std::tuple<OptionalField<C, T>> optional(const char *key, T C::*member, bool C::*isSet)
{
    return std::tuple<OptionalField<C, T>>({key, member, isSet});
}

// The generated classes befriend this to hand out their field table.
struct Access {
    template <class C>
    static auto fields()
    {
        return C::fcmModelFields();
    }
    template <class C>
    static constexpr const char *name()
    {
        return C::fcmModelName();
    }
    template <class C>
    using Form = typename C::FcmModelForm;
};

template <class M, class = void>
struct IsModel : std::false_type {};
template <class M>
struct IsModel<M, std::void_t<decltype(std::declval<const M &>().validate(
                      std::declval<std::stringstream &>(), std::declval<const std::string &>()))>>
    : std::true_type {};

template <class T>
bool hasElements(const T &)
{
    return false;
}
template <class T, class A>
bool hasElements(const std::vector<T, A> &v)
{
    return !v.empty();
}

template <class C, class F>
void forEachField(F &&f)
{
    std::apply([&](const auto &...field) { (f(field), ...); }, Access::fields<C>());
}

// --- writing ---

template <class C, class T>
void writeField(nlohmann::json &j, const C &o, const RequiredField<C, T> &f)
{
    j[f.key] = o.*f.member;
}

template <class C, class T>
void writeField(nlohmann::json &j, const C &o, const OptionalField<C, T> &f)
{
    if (o.*f.isSet || hasElements(o.*f.member))
        j[f.key] = o.*f.member;
}

template <class C>
void writeFields(nlohmann::json &j, const C &o)
{
    j = nullptr;
    forEachField<C>([&](const auto &f) { writeField(j, o, f); });
}

// --- reading ---

template <class Form, class C, class T>
void readField(const nlohmann::json &j, C &o, const RequiredField<C, T> &f)
{
    Form::readValue(j.at(f.key), o.*f.member);
}

template <class Form, class C, class T>
void readField(const nlohmann::json &j, C &o, const OptionalField<C, T> &f)
{
    if (!j.is_object())
        return;
    auto it = j.find(f.key);
    if (it == j.end())
        return;
    Form::readValue(*it, o.*f.member);
    o.*f.isSet = true;
}

template <class C>
void readFields(const nlohmann::json &j, C &o)
{
    using Form = Access::Form<C>;
    forEachField<C>([&](const auto &f) { readField<Form>(j, o, f); });
}

// --- comparing ---

template <class C, class T>
bool fieldEqual(const C &a, const C &b, const RequiredField<C, T> &f)
{
    return a.*f.member == b.*f.member;
}

template <class C, class T>
bool fieldEqual(const C &a, const C &b, const OptionalField<C, T> &f)
{
    if (a.*f.isSet != b.*f.isSet)
        return false;
    return !(a.*f.isSet) || a.*f.member == b.*f.member;
}

template <class C>
bool equalFields(const C &a, const C &b)
{
    return std::apply([&](const auto &...field) { return (fieldEqual(a, b, field) && ...); },
                      Access::fields<C>());
}

// --- validating ---

template <class Form, class T>
bool validateValue(const T &, std::stringstream &, const std::string &, const char *)
{
    return true;
}

// Every element is validated, also after one has failed.
template <class Form, class M, class A>
bool validateValue(const std::vector<M, A> &list, std::stringstream &msg, const std::string &path,
                   const char *key)
{
    if constexpr (IsModel<M>::value) {
        bool ok = true;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i].validate(msg, Form::elementPath(path, key, i)))
                ok = false;
        }
        return ok;
    } else {
        return true;
    }
}

template <class Form, class C, class T>
bool validateField(const C &o, std::stringstream &msg, const std::string &path,
                   const RequiredField<C, T> &f)
{
    return validateValue<Form>(o.*f.member, msg, path, f.key);
}

template <class Form, class C, class T>
bool validateField(const C &o, std::stringstream &msg, const std::string &path,
                   const OptionalField<C, T> &f)
{
    if (!(o.*f.isSet))
        return true;
    return validateValue<Form>(o.*f.member, msg, path, f.key);
}

template <class C>
bool validateFields(const C &o, std::stringstream &msg, const std::string &pathPrefix)
{
    using Form = Access::Form<C>;
    const std::string path = pathPrefix.empty() ? std::string(Access::name<C>()) : pathPrefix;
    bool ok = true;
    forEachField<C>([&](const auto &f) {
        if (!validateField<Form>(o, msg, path, f))
            ok = false;
    });
    return ok;
}

template <class C>
void validateOrThrow(const C &o)
{
    std::stringstream msg;
    if (!o.validate(msg))
        throw server::helpers::ValidationException(msg.str());
}

template <class C>
nlohmann::json toJsonObject(const C &o)
{
    nlohmann::json j = nlohmann::json::object();
    to_json(j, o);
    return j;
}

inline std::string fieldSegment(const char *key)
{
    std::string s(key);
    if (!s.empty())
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

} // namespace detail

struct DocumentForm {
    template <class T>
    static void readValue(const nlohmann::json &v, T &member)
    {
        v.get_to(member);
    }

    static std::string elementPath(const std::string &path, const char *key, std::size_t i)
    {
        return path + "." + detail::fieldSegment(key) + "[" + std::to_string(i) + "]";
    }
};

struct PortForm {
    template <class T>
    static void readValue(const nlohmann::json &v, T &member)
    {
        v.get_to(member);
    }

    template <class T, class A>
    static void readValue(const nlohmann::json &v, std::vector<T, A> &list)
    {
        if (!v.is_array()) {
            // Let the library raise its own "type must be array" error.
            std::vector<T, A> unused;
            v.get_to(unused);
        }
        for (const auto &element : v) {
            T item{};
            element.get_to(item);
            list.push_back(std::move(item));
        }
    }

    static std::string elementPath(const std::string &path, const char *key, std::size_t i)
    {
        const std::string segment = detail::fieldSegment(key);
        return path + "." + segment + "[" + std::to_string(i) + "]." + segment;
    }
};

} // namespace fcm::model

// --- generators; see the top of this file ---

#define FCM_MODEL_REQ_MEMBER(Key, Type) Type m_##Key{};
#define FCM_MODEL_OPT_MEMBER(Key, Type, IsSet) \
    Type m_##Key{};                            \
    bool m_##Key##IsSet = false;

#define FCM_MODEL_REQ_ACCESSORS(Key, Type)                                                         \
    Type get##Key() const { return m_##Key; }                                                      \
    void set##Key(::fcm::model::detail::Param<Type> value) { m_##Key = value; }
#define FCM_MODEL_OPT_ACCESSORS(Key, Type, IsSet)                                                  \
    Type get##Key() const { return m_##Key; }                                                      \
    void set##Key(::fcm::model::detail::Param<Type> value)                                         \
    {                                                                                              \
        m_##Key = value;                                                                           \
        m_##Key##IsSet = true;                                                                     \
    }                                                                                              \
    bool IsSet() const { return m_##Key##IsSet; }                                                  \
    void unset##Key() { m_##Key##IsSet = false; }

#define FCM_MODEL_REQ_ENTRY(Key, Type) \
    ::fcm::model::detail::required(#Key, &FcmModelSelf::m_##Key),
#define FCM_MODEL_OPT_ENTRY(Key, Type, IsSet) \
    ::fcm::model::detail::optional(#Key, &FcmModelSelf::m_##Key, &FcmModelSelf::m_##Key##IsSet),

#define FCM_MODEL_CLASS(Name, FIELDS, Form)                                                        \
public:                                                                                            \
    Name();                                                                                        \
    virtual ~Name();                                                                               \
    Name(const Name &) = default;                                                                  \
    Name(Name &&) = default;                                                                       \
    Name &operator=(const Name &) = default;                                                       \
    Name &operator=(Name &&) = default;                                                            \
                                                                                                   \
    void validate() const;                                                                         \
    bool validate(std::stringstream &msg) const;                                                   \
    bool validate(std::stringstream &msg, const std::string &pathPrefix) const;                    \
                                                                                                   \
    bool operator==(const Name &rhs) const;                                                        \
    bool operator!=(const Name &rhs) const;                                                        \
                                                                                                   \
    FIELDS(FCM_MODEL_REQ_ACCESSORS, FCM_MODEL_OPT_ACCESSORS)                                       \
                                                                                                   \
private:                                                                                           \
    friend struct ::fcm::model::detail::Access;                                                    \
    using FcmModelSelf = Name;                                                                     \
    using FcmModelForm = Form;                                                                     \
    static constexpr const char *fcmModelName() { return #Name; }                                  \
    static auto fcmModelFields()                                                                   \
    {                                                                                              \
        return std::tuple_cat(FIELDS(FCM_MODEL_REQ_ENTRY, FCM_MODEL_OPT_ENTRY) std::tuple<>());    \
    }                                                                                              \
    FIELDS(FCM_MODEL_REQ_MEMBER, FCM_MODEL_OPT_MEMBER)                                             \
                                                                                                   \
public:

#define FCM_MODEL_JSON_DECL(Name)                        \
    void to_json(nlohmann::json &j, const Name &o);      \
    void from_json(const nlohmann::json &j, Name &o);

#define FCM_MODEL_DEFINE(Name)                                                                     \
    Name::Name() = default;                                                                        \
    Name::~Name() = default;                                                                       \
    void Name::validate() const { ::fcm::model::detail::validateOrThrow(*this); }                  \
    bool Name::validate(std::stringstream &msg) const { return validate(msg, std::string()); }     \
    bool Name::validate(std::stringstream &msg, const std::string &pathPrefix) const               \
    {                                                                                              \
        return ::fcm::model::detail::validateFields(*this, msg, pathPrefix);                       \
    }                                                                                              \
    bool Name::operator==(const Name &rhs) const                                                   \
    {                                                                                              \
        return ::fcm::model::detail::equalFields(*this, rhs);                                      \
    }                                                                                              \
    bool Name::operator!=(const Name &rhs) const { return !(*this == rhs); }                       \
    void to_json(nlohmann::json &j, const Name &o) { ::fcm::model::detail::writeFields(j, o); }    \
    void from_json(const nlohmann::json &j, Name &o) { ::fcm::model::detail::readFields(j, o); }

#define FCM_MODEL_DEFINE_TO_JSON_OBJECT(Name) \
    nlohmann::json Name::toJsonObject() const { return ::fcm::model::detail::toJsonObject(*this); }
