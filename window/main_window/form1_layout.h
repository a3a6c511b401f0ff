#pragma once
// Every length of Form1, in pixels at 96 dots per inch: the places and sizes
// of its items and controls, the character heights of its fonts and the pen
// widths of its shapes. The window scales each of them by its DPI (see
// drawing/dpi_scale.h); the rounded corners and the cut-off edges of the
// labels follow from the sizes given here.

#include <windows.h>

#include "controls/label.h"
#include "drawing/font_style.h"

namespace Form1Layout {

inline constexpr int kClientWidth = 590;
inline constexpr int kClientHeight = 584;

// A box by its left, top, width and height.
constexpr RECT Box(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

constexpr FontStyle Tahoma(int charHeight, bool bold = false, bool underline = false) {
  return FontStyle{L"Tahoma", charHeight, bold, underline, RUSSIAN_CHARSET};
}

// The painted items, in painting order. A label that takes the size of its
// text has the size of its starting text here.
inline constexpr RECT kBackgroundPicture = Box(0, -20, 590, 603);  // background, from 20 px above the client area
inline constexpr RECT kHomePageLink = Box(493, 562, 81, 13);  // home page link
inline constexpr RECT kUserCaption = Box(48, 111, 161, 14);  // caption over the user's inputs
inline constexpr RECT kUserFrame = Box(47, 131, 162, 83);  // frame around the user's inputs
inline constexpr RECT kPartnerCaption = Box(230, 111, 165, 14);  // caption over the partner's inputs
inline constexpr RECT kPartnerFrame = Box(230, 131, 162, 83);  // frame around the partner's inputs
inline constexpr RECT kLogoPicture = Box(20, 9, 81, 70);  // logo
inline constexpr RECT kTitleLabel = Box(113, 10, 210, 25);  // title
inline constexpr RECT kSubtitleLabel = Box(113, 34, 312, 31);  // subtitle, word-wrapped
inline constexpr RECT kInfoText = Box(280, 232, 289, 225);  // info text: the starting text, then the horoscope
inline constexpr RECT kPairLine = Box(342, 467, 235, 14);  // pair line
inline constexpr RECT kVerdictLabel = Box(376, 489, 177, 56);  // verdict
inline constexpr RECT kForecastButtonRing = Box(406, 137, 70, 67);  // ring around the forecast button
inline constexpr RECT kForecastButtonFace = Box(423, 152, 36, 36);  // face of the forecast button
inline constexpr RECT kVersionLine = Box(113, 64, 209, 14);  // version line
inline constexpr RECT kForecastButton = Box(424, 153, 34, 34);  // click area of the forecast button

// The input controls, in tab order.
inline constexpr RECT kUserNameField = Box(65, 147, 130, 21);
inline constexpr RECT kUserBirthDatePicker = Box(65, 178, 130, 21);
inline constexpr RECT kPartnerNameField = Box(248, 147, 130, 21);
inline constexpr RECT kPartnerBirthDatePicker = Box(248, 178, 130, 21);

// Fonts.
inline constexpr FontStyle kLinkFont{L"MS Sans Serif", 11, false, true, DEFAULT_CHARSET};
inline constexpr FontStyle kTextFont = Tahoma(12);  // captions, subtitle, info text, version
inline constexpr FontStyle kTitleFont = Tahoma(21);
inline constexpr FontStyle kPairFont = Tahoma(11, true);
inline constexpr FontStyle kVerdictFont = Tahoma(11, true, true);

// Colours.
inline constexpr COLORREF kWhite = RGB(255, 255, 255);  // the texts on the background picture
inline constexpr COLORREF kFramePen = RGB(128, 64, 64);
inline constexpr COLORREF kRingColour = RGB(171, 47, 20);
inline constexpr COLORREF kRingHotColour = RGB(255, 0, 0);  // while the pointer is on the button
inline constexpr COLORREF kLinkColour = RGB(0, 0, 255);
inline constexpr COLORREF kLinkHotColour = RGB(255, 0, 0);  // while the pointer is on the link

// How each label lays out its text.
inline constexpr LabelLayout kFitted{.FitToText = true};
inline constexpr LabelLayout kWrapped{.WordWrap = true};
inline constexpr LabelLayout kCentred{.Centred = true};
inline constexpr LabelLayout kWrappedCentred{.WordWrap = true, .Centred = true};
inline constexpr LabelLayout kFixed{};

// Pen widths of the shapes.
inline constexpr int kFramePenWidth = 2;
inline constexpr int kRingPenWidth = 3;

}  // namespace Form1Layout
