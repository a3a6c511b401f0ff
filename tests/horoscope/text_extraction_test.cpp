#include "text_extraction.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The extraction's steps written out literally, as the yardstick of the fused
// implementation.
std::string ExtractByTheSteps(const std::string& body) {
  const std::size_t found = body.find("begin-->");
  const std::size_t c = found == std::string::npos ? 0 : found + 1;  // 1-based, 0 for none
  const std::string kept = c >= 1 ? body.substr(c - 1, body.size() - c) : body;
  const std::string withoutMarkers = ReplaceAll(kept, "begin-->", "");
  const std::string withoutParagraphs = ReplaceAll(withoutMarkers, "<p>", "");
  const std::size_t d = withoutParagraphs.find('<');
  return d == std::string::npos ? std::string() : withoutParagraphs.substr(0, d);
}

}  // namespace

TEST(ExtractHoroscopeText, WorkedExamples) {
  struct Row {
    const char* body;
    const char* text;
  };
  for (const Row& row : {Row{"Top begin-->Hello<p>World</p>", "HelloWorld"},
                         Row{"x begin-->Good begin-->day</p>", "Good day"},
                         Row{"begin--><p>Text</p>", "Text"},
                         Row{"begin-->One<P>Two</p>", "One"},
                         Row{"begin-->Hello<br>", "Hello"},
                         Row{"begin-->Tail<p>", "Tail"},
                         Row{"begin-->Tail<p>x", ""},
                         Row{"begin-->Hello<", ""},
                         Row{"begin-->Hello", ""},
                         Row{"Hello</p>", "Hello"},
                         Row{"Hello<p>World", ""},
                         Row{"<html>Hello", ""},
                         Row{"", ""}}) {
    EXPECT_EQ(ExtractHoroscopeText(row.body), row.text) << row.body;
    EXPECT_EQ(ExtractByTheSteps(row.body), row.text) << row.body;
  }
}

TEST(ExtractHoroscopeText, BlanksAndLineBreaksStay) {
  EXPECT_EQ(ExtractHoroscopeText("<!-- begin-->  Первая строка\r\nВторая строка</p>\n"),
            "  Первая строка\r\nВторая строка");
}

TEST(ExtractHoroscopeText, CharacterReferencesStay) {
  EXPECT_EQ(ExtractHoroscopeText("begin-->Он &amp; она&#33;</p>"), "Он &amp; она&#33;");
}

TEST(ExtractHoroscopeText, RemovalsThatBringTextTogether) {
  // A removed marker joins "<" and "p>" into a "<p>" of the second step.
  EXPECT_EQ(ExtractHoroscopeText("begin-->A<begin-->p>B</p>"), "AB");
  EXPECT_EQ(ExtractHoroscopeText("begin-->A<pbegin-->>B</p>"), "AB");
  EXPECT_EQ(ExtractHoroscopeText("begin-->A<begin-->begin-->pbegin-->>B</p>"), "AB");
  // The removal of "<p>" is not searched again: "<<p>p>" leaves "<p>", a tag.
  EXPECT_EQ(ExtractHoroscopeText("begin-->A<<p>p>B"), "A");
  // A marker cut in the middle by the dropped last character stays.
  EXPECT_EQ(ExtractHoroscopeText("begin-->A<br>begin-->"), "A");
  EXPECT_EQ(ExtractHoroscopeText("begin-->Abegin-->"), "");
  EXPECT_EQ(ExtractHoroscopeText("begin-->Abegin-->x"), "");
  EXPECT_EQ(ExtractHoroscopeText("begin-->Abegin-->x<"), "");
  EXPECT_EQ(ExtractHoroscopeText("begin-->Abegin-->x<b"), "Ax");
  // A marker made by a removal is not removed.
  EXPECT_EQ(ExtractHoroscopeText("begin-->beginbegin-->--><i>"), "begin-->");
}

TEST(ExtractHoroscopeText, AgreesWithTheStepsOnRandomPages) {
  const char* pieces[] = {"begin-->", "begin", "-->", "<p>", "<P>", "<", "p", ">", "p>",
                          "<br>", "x", "Ю", " ", "\r\n", "b"};
  std::mt19937 random(20261220);
  for (int round = 0; round < 20000; ++round) {
    std::string body;
    const int count = static_cast<int>(random() % (round % 2 == 0 ? 12 : 60));
    for (int i = 0; i < count; ++i) body += pieces[random() % std::size(pieces)];
    ASSERT_EQ(ExtractHoroscopeText(body), ExtractByTheSteps(body)) << body;
  }
}

TEST(ReplaceAll, WorkedExamples) {
  struct Row {
    const char* source;
    const char* pattern;
    const char* replacement;
    const char* result;
  };
  for (const Row& row : {Row{"aXbXc", "X", "YY", "aYYbYYc"},
                         Row{"aaa", "aa", "b", "ba"},
                         Row{"xx", "x", "xx", "xxxx"},
                         Row{"<<p>p>", "<p>", "", "<p>"},
                         Row{"<P>", "<p>", "", "<P>"},
                         Row{"abc", "", "x", "abc"},
                         Row{"", "a", "b", ""},
                         Row{"ab", "abc", "x", "ab"},
                         Row{"Овен: Стрелец, Лев, Водолей.", "Овен:", "", " Стрелец, Лев, Водолей."}}) {
    EXPECT_EQ(ReplaceAll(row.source, row.pattern, row.replacement), row.result) << row.source;
  }
}

TEST(ReplaceAll, RemovalDoesNotJoinIntoNewOccurrences) {
  EXPECT_EQ(ReplaceAll("aXXbXXXc", "XX", ""), "abXc");
  EXPECT_EQ(ReplaceAll("begbegin-->in-->", "begin-->", ""), "begin-->");
  EXPECT_EQ(ReplaceAll(std::string_view("a\0b\0", 4), std::string_view("\0", 1), "-"), "a-b-");
}
