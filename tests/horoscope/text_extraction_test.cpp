#include "text_extraction.h"

#include <gtest/gtest.h>

#include <random>

#include "extraction_reference.h"

// Each page with the text the user sees, and what the page shows about the rules.
TEST(ExtractHoroscopeText, PagesAndTheirTexts) {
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
  // A removed marker joins "<" and "p>" into a "<p>", which is removed as well.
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

// A marker or a tag must come out the same wherever it stands in a long
// page, at every distance from the start of the text.
TEST(ExtractHoroscopeText, PiecesAtEveryPlaceOfALongPage) {
  struct Row {
    const char* piece;
    const char* stays;  // what the text holds in its place
    bool endsText;
  };
  std::string words;
  while (words.size() < 400) words += "Любовь и нежность, встреча; ";
  for (const Row& row : {Row{"begin-->", "", false},
                         Row{"<p>", "", false},
                         Row{"<begin-->p>", "", false},
                         Row{"<pbegin-->>", "", false},
                         Row{"<begin-->pbegin-->>", "", false},
                         Row{"b<p>c<p><p>begin-->d", "bcd", false},
                         Row{"begin", "begin", false},
                         Row{"<br>", "", true},
                         Row{"<P>", "", true},
                         Row{"<<p>p>", "", true},
                         Row{"<begin-->b>", "", true},
                         Row{"x<pb>", "x", true}}) {
    for (std::size_t before = 0; before <= 200; ++before) {
      const std::string page = "<html><!--begin-->" + words.substr(0, before) + row.piece +
                               words.substr(0, 150) + "</p></html>";
      const std::string text =
          words.substr(0, before) + row.stays + (row.endsText ? "" : words.substr(0, 150));
      ASSERT_EQ(ExtractHoroscopeText(page), text) << row.piece << " after " << before;
    }
  }
}

// A marker with any one of its bytes wrong is text, wherever it stands.
TEST(ExtractHoroscopeText, MarkersWithOneByteWrongStay) {
  const std::string marker = "begin-->";
  for (std::size_t wrong = 0; wrong < marker.size(); ++wrong) {
    std::string nearMarker = marker;
    nearMarker[wrong] = 'x';
    for (std::size_t before = 0; before <= 140; ++before) {
      const std::string words(before, 'w');
      EXPECT_EQ(ExtractHoroscopeText("<!--begin-->" + words + nearMarker + std::string(150, 'w') +
                                     "</p>"),
                words + nearMarker + std::string(150, 'w'))
          << nearMarker << " after " << before;
    }
  }
}

TEST(ExtractHoroscopeText, AMegabyteOfParagraphs) {
  std::string page = "<html><body><!--begin-->";
  std::string text;
  while (page.size() < (1 << 20)) {
    page += "Звёзды обещают встречу.\r\n<p>";
    text += "Звёзды обещают встречу.\r\n";
  }
  page += "Конец.</p></body></html>";
  EXPECT_EQ(ExtractHoroscopeText(page), text + "Конец.");
}

TEST(ReplaceAll, SourcesAndTheirResults) {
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
    EXPECT_EQ(reference::ReplaceAll(row.source, row.pattern, row.replacement), row.result)
        << row.source << " (reference)";
  }
}

TEST(ReplaceAll, RemovalDoesNotJoinIntoNewOccurrences) {
  EXPECT_EQ(ReplaceAll("aXXbXXXc", "XX", ""), "abXc");
  EXPECT_EQ(ReplaceAll("begbegin-->in-->", "begin-->", ""), "begin-->");
  EXPECT_EQ(ReplaceAll(std::string_view("a\0b\0", 4), std::string_view("\0", 1), "-"), "a-b-");
}

// The two removals of the extraction, and patterns of every kind, on texts
// made of the pieces that a page's markers and tags are made of.
TEST(ReplaceAll, AgreesWithThePlainWayOnRandomTexts) {
  const std::string pieces[] = {"begin-->", "begin", "-->", "<p>", "<P>", "<", "p", ">",
                                "p>", "<br>", "x", "Ю", " ", "\r\n", "b", std::string(1, '\0')};
  std::mt19937 random(20261220);
  for (int round = 0; round < 20000; ++round) {
    std::string source;
    const int count = static_cast<int>(random() % (round % 2 == 0 ? 12 : 60));
    for (int i = 0; i < count; ++i) source += pieces[random() % std::size(pieces)];
    std::string pattern, replacement;
    for (int i = static_cast<int>(random() % 3); i > 0; --i) {
      pattern += pieces[random() % std::size(pieces)];
    }
    for (int i = static_cast<int>(random() % 3); i > 0; --i) {
      replacement += pieces[random() % std::size(pieces)];
    }
    for (const std::string& p : {std::string("begin-->"), std::string("<p>"), pattern}) {
      ASSERT_EQ(ReplaceAll(source, p, replacement), reference::ReplaceAll(source, p, replacement))
          << source << " | " << p << " | " << replacement;
    }
  }
}

// Texts crowded with occurrences for tens of kilobytes, with a piece that
// joins into an occurrence, or breaks one, at places all along them.
TEST(ReplaceAll, LongCrowdedTexts) {
  std::string crowded;
  while (crowded.size() < 40000) crowded += "Любовь<p>begin-->и<p><p>нежность begin-->";
  for (const char* piece : {"", "<begin-->p>", "<pbegin-->>", "<br>", "<<p>p>", "begin", "begin-"}) {
    for (std::size_t at = 0; at < crowded.size(); at += 997) {
      const std::string text = crowded.substr(0, at) + piece + crowded.substr(at);
      for (const char* pattern : {"begin-->", "<p>"}) {
        ASSERT_EQ(ReplaceAll(text, pattern, ""), reference::ReplaceAll(text, pattern, ""))
            << piece << " at " << at << ", removing " << pattern;
      }
    }
  }
}
