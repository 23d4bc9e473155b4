// VDKString::RunUnitTests: the traces it sends, in order, and how it fails.
#include <string>
#include <vector>

#include "StringFixture.h"
#include "vdklib/core/internal/VDKStringSelfCheck.h"

namespace {

using StringSelfCheck = StringTest;

// One expected trace: the line number it must report and the expression text without the prefix
// that ExpectSelfCheckTrace puts in front. The table uses raw literals so that quotes and
// backslashes stand as they do in the trace; "\t" there is a backslash and a letter, not a tab.
struct ExpectedTrace {
  int line;
  const wchar_t* expression;
};

// Every check announces itself with its line and expression text, in this order.
const ExpectedTrace kExpectedTraces[] = {
    {351, LR"x(str1.GetLength( ) == 5)x"},
    {352, LR"x(str1.GetAt( 0 ) == '1')x"},
    {353, LR"x(str1.GetAt( 1 ) == '2')x"},
    {354, LR"x(str1.GetAt( 2 ) == '3')x"},
    {355, LR"x(str1.GetAt( 3 ) == '4')x"},
    {356, LR"x(str1.GetAt( 4 ) == '5')x"},
    {358, LR"x(str1[0] == '1')x"},
    {359, LR"x(str1[1] == '2')x"},
    {360, LR"x(str1[2] == '3')x"},
    {361, LR"x(str1[3] == '4')x"},
    {362, LR"x(str1[4] == '5')x"},
    {364, LR"x(!str1.IsEmpty( ))x"},
    {365, LR"x(VDKString( ).IsEmpty( ))x"},
    {370, LR"x(str == str1)x"},
    {373, LR"x(str == str2)x"},
    {378, LR"x(str == "MPG=45, Speed=4.5")x"},
    {383, LR"x(str.Contains( '1' ))x"},
    {384, LR"x(str.Contains( '2' ))x"},
    {385, LR"x(str.Contains( '5' ))x"},
    {386, LR"x(str.Contains( "12" ))x"},
    {387, LR"x(str.Contains( "234" ))x"},
    {388, LR"x(str.Contains( "45" ))x"},
    {389, LR"x(!str.Contains( 'x' ))x"},
    {390, LR"x(!str.Contains( "xyz" ))x"},
    {395, LR"x(str == str2)x"},
    {396, LR"x(str.StartsWith( "a" ))x"},
    {397, LR"x(str.StartsWith( "abc" ))x"},
    {398, LR"x(str.StartsWith( str ))x"},
    {399, LR"x(!str.StartsWith( "x" ))x"},
    {400, LR"x(!str.StartsWith( "yz" ))x"},
    {405, LR"x(str.EndsWith( "g" ))x"},
    {406, LR"x(str.EndsWith( "efg" ))x"},
    {407, LR"x(str.EndsWith( str ))x"},
    {408, LR"x(!str.EndsWith( "x" ))x"},
    {409, LR"x(!str.EndsWith( "yz" ))x"},
    {415, LR"x(str == "54321")x"},
    {417, LR"x(str == str1)x"},
    {419, LR"x(str.Reverse( ).Reverse( ) == str2)x"},
    {424, LR"x(str.Clone( ).Reverse( ) != str)x"},
    {425, LR"x(str == str1)x"},
    {430, LR"x(str != str1)x"},
    {431, LR"x(str.TrimFront( ) == str1)x"},
    {434, LR"x(str != str1)x"},
    {435, LR"x(str.TrimBack( ) == str1)x"},
    {439, LR"x(str == str1)x"},
    {442, LR"x(str.Trim( ) == str1)x"},
    {445, LR"x(str.Trim( ) == str1)x"},
    {448, LR"x(str.Trim( ) == str1)x"},
    {452, LR"x(VDKString( "abcde" ).GetLeft( 0 ) == "")x"},
    {453, LR"x(VDKString( "abcde" ).GetLeft( 1 ) == "a")x"},
    {454, LR"x(VDKString( "abcde" ).GetLeft( 2 ) == "ab")x"},
    {455, LR"x(VDKString( "abcde" ).GetLeft( 5 ) == "abcde")x"},
    {456, LR"x(VDKString( "abcde" ).GetRight( 0 ) == "")x"},
    {457, LR"x(VDKString( "abcde" ).GetRight( 1 ) == "e")x"},
    {458, LR"x(VDKString( "abcde" ).GetRight( 2 ) == "de")x"},
    {459, LR"x(VDKString( "abcde" ).GetRight( 5 ) == "abcde")x"},
    {463, LR"x(VDKString( "12345" ).GetLeftFrom( '1' ) == "")x"},
    {464, LR"x(VDKString( "12345" ).GetLeftFrom( '3' ) == "12")x"},
    {465, LR"x(VDKString( "12345" ).GetLeftFrom( "45" ) == "123")x"},
    {466, LR"x(VDKString( "12345" ).GetLeftFrom( "2345" ) == "1")x"},
    {467, LR"x(VDKString( "12345" ).GetLeftFrom( "12345" ) == "")x"},
    {468, LR"x(VDKString( "1234512345" ).GetLeftFrom( "45" ) == "123")x"},
    {470, LR"x(VDKString( "12345" ).GetRightFrom( '1' ) == "2345")x"},
    {471, LR"x(VDKString( "12345" ).GetRightFrom( '3' ) == "45")x"},
    {472, LR"x(VDKString( "12345" ).GetRightFrom( "12" ) == "345")x"},
    {473, LR"x(VDKString( "12345" ).GetRightFrom( "234" ) == "5")x"},
    {474, LR"x(VDKString( "12345" ).GetRightFrom( "12345" ) == "")x"},
    {475, LR"x(VDKString( "1234512345" ).GetRightFrom( "34" ) == "512345")x"},
    {479, LR"x(VDKString( "" ).GetUpperCase( ) == "")x"},
    {480, LR"x(VDKString( "a" ).GetUpperCase( ) == "A")x"},
    {481, LR"x(VDKString( "A" ).GetUpperCase( ) == "A")x"},
    {482, LR"x(VDKString( "1" ).GetUpperCase( ) == "1")x"},
    {483, LR"x(VDKString( "abc123DEF" ).GetUpperCase( ) == "ABC123DEF")x"},
    {485, LR"x(VDKString( "" ).GetLowerCase( ) == "")x"},
    {486, LR"x(VDKString( "a" ).GetLowerCase( ) == "a")x"},
    {487, LR"x(VDKString( "A" ).GetLowerCase( ) == "a")x"},
    {488, LR"x(VDKString( "1" ).GetLowerCase( ) == "1")x"},
    {489, LR"x(VDKString( "abc123DEF" ).GetLowerCase( ) == "abc123def")x"},
    {492, LR"x(str.GetUpperCase() == "ABCD" && str == "abCD")x"},
    {493, LR"x(str.GetLowerCase() == "abcd" && str == "abCD")x"},
    {495, LR"x(str == "ABCD")x"},
    {497, LR"x(str == "abcd")x"},
    {501, LR"x(VDKString( "123123" ).Replace( "1", "" ) == "2323")x"},
    {502, LR"x(VDKString( "123123" ).Replace( "1", "xyz" ) == "xyz23xyz23")x"},
    {503, LR"x(VDKString( "123123" ).Replace( "23", "" ) == "11")x"},
    {504, LR"x(VDKString( "123123" ).Replace( "23", "x" ) == "1x1x")x"},
    {505, LR"x(VDKString( "123123" ).Replace( "123123", "xy" ) == "xy")x"},
    {506, LR"x(VDKString( "123123" ).Replace( "123123x", "xy" ) == "123123")x"},
    {507, LR"x(VDKString( "123123" ).Replace( "x", "yyy" ) == "123123")x"},
    {508, LR"x(VDKString( "123123" ).Replace( "123", "123" ) == "123123")x"},
    {512, LR"x(VDKString( "123123" ).Remove( '1' ) == "2323")x"},
    {513, LR"x(VDKString( "123123" ).Remove( '1' ).Remove( '3' ) == "22")x"},
    {517, LR"x(VDKString( " \t\t\r 1\n2  \r3\t  " ).RemoveWhiteSpace( ) == "123")x"},
    {524, LR"x(tokens.GetSize( ) == 3)x"},
    {525, LR"x(tokens[0] == "123")x"},
    {526, LR"x(tokens[1] == "abc")x"},
    {527, LR"x(tokens[2] == "456")x"},
    {529, LR"x(tokens.GetSize( ) == 1)x"},
    {530, LR"x(tokens[0] == str)x"},
    {532, LR"x(tokens.GetSize( ) == 1)x"},
    {533, LR"x(tokens[0] == str.GetLeftFrom( "6" ))x"},
    {535, LR"x(tokens.GetSize( ) == 1)x"},
    {536, LR"x(tokens[0] == str.GetRightFrom( "1" ))x"},
};

// Compares each field of one collected trace with what a self-check must send; just the line and
// the expression vary from check to check. The EXPECT forms let it go on after a mismatch, so one
// run shows all fields that differ.
void ExpectSelfCheckTrace(const CollectedTrace& trace, int line, const std::wstring& expression) {
  EXPECT_EQ(trace.sourceFile, "vdklib/VDKString");
  EXPECT_EQ(trace.line, line);
  EXPECT_EQ(trace.function, "RunUnitTests");
  EXPECT_EQ(trace.attributes, (std::array<uint32_t, 4>{1, 2, 0, 0}));
  EXPECT_EQ(trace.text, L"VDKString TEST: " + expression);
}

TEST_F(StringSelfCheck, PassesAndTracesEveryCheckInOrder) {
  // A failed check leaves the runner as a thrown VDKString, which this line reports. The test then
  // goes on, and the number of traces compared below shows that the run was cut short.
  EXPECT_NO_THROW(VDKString::RunUnitTests());
  // This has to stop the test on a mismatch: the loop runs over the collected traces and uses the
  // same index for the table, so extra traces would read past its end.
  ASSERT_EQ(traces_.size(), std::size(kExpectedTraces));
  for (size_t i = 0; i < traces_.size(); ++i) {
    // Adds the expected line number to the output, which identifies the entry at which the order
    // first went wrong.
    SCOPED_TRACE(kExpectedTraces[i].line);
    ExpectSelfCheckTrace(traces_[i], kExpectedTraces[i].line, kExpectedTraces[i].expression);
  }
}

TEST_F(StringSelfCheck, StopsAtTheFirstFailedCheck) {
  // The lambdas below capture nothing, and a static local is one they can use without a capture.
  static int laterChecksRun;
  // A static is initialised just once per process, so the count is reset here in case the test is
  // run repeatedly.
  laterChecksRun = 0;
  // Each entry holds a line, an expression text, an optional preparing step and the condition. The
  // first entry passes only if its step runs before its condition and on the same state. The
  // second has no step, so a null one must be accepted. Both functions of the third raise the
  // counter, so running either of them is noticed.
  const VDKStringCheck checks[] = {
      {10, L"holds", [](VDKStringSelfCheckState& s) { s.str = "x"; },
       [](VDKStringSelfCheckState& s) { return s.str == "x"; }},
      {20, L"fails", nullptr, [](VDKStringSelfCheckState&) { return false; }},
      {30, L"never reached", [](VDKStringSelfCheckState&) { ++laterChecksRun; },
       [](VDKStringSelfCheckState&) { return ++laterChecksRun > 0; }},
  };
  // Stays empty if nothing is thrown, which makes the comparison of the message below fail.
  std::wstring message;
  try {
    VDKStringSelfCheckState state;
    VDKRunStringChecks(checks, state);
  } catch (const VDKString& failure) {
    // The text is copied out here because the exception object ends with this handler.
    message = failure.GetCharArray();
  }
  // The number at the end is the line stored in the failing entry, 20, and not a line of this
  // test.
  EXPECT_EQ(message, L"Failed assertion\nvdklib/VDKString 20");
  EXPECT_EQ(laterChecksRun, 0);
  // There are two traces and not one because the failing check is announced too, before the
  // exception ends the run. Its expression can thus be read from the last trace, while the message
  // gives just the line. The size must be right before the two entries are indexed.
  ASSERT_EQ(traces_.size(), 2u);
  ExpectSelfCheckTrace(traces_[0], 10, L"holds");
  ExpectSelfCheckTrace(traces_[1], 20, L"fails");
}

}  // namespace
