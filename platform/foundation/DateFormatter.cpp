#include "platform/foundation/DateFormatter.hpp"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <mutex>

namespace foundation {

struct DateFormatter::Impl {
    std::string dateFormat;
    TimeZone timeZone;
    Locale locale{""};
    // ICU formatters keep parse state inside (their calendar): one caller at a time.
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> formatter;  // null when ICU refused the pattern
    bool patternHasWhiteSpace = false;
};

namespace {

// White space as ICU's parser skips it (the White_Space property and the two direction marks).
bool isSkippedWhiteSpace(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x200E || c == 0x200F;
}

bool containsWhiteSpace(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (isSkippedWhiteSpace(text.char32At(i))) return true;
    }
    return false;
}

// Far beyond any date text: longer input is refused before ICU sees it.
constexpr std::size_t kMaxTextLength = 256;

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const DateFormatter::Impl& impl) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(impl.dateFormat), icu::Locale(impl.locale.identifier().c_str()), status);
    if (U_FAILURE(status)) return nullptr;

    std::unique_ptr<icu::Calendar> calendar(formatter->getCalendar()->clone());
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    formatter->adoptCalendar(calendar.release());
    formatter->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(impl.timeZone.identifier())));

    // Not lenient: the calendar refuses out-of-range fields, and the text must match the pattern as
    // written (setLenient alone still lets blanks and partial literals through).
    formatter->setLenient(false);
    for (auto attribute : {UDAT_PARSE_ALLOW_WHITESPACE, UDAT_PARSE_ALLOW_NUMERIC,
                           UDAT_PARSE_PARTIAL_LITERAL_MATCH, UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH}) {
        formatter->setBooleanAttribute(attribute, false, status);
    }
    if (U_FAILURE(status)) return nullptr;
    return formatter;
}

}  // namespace

DateFormatter::DateFormatter(std::string dateFormat, TimeZone timeZone, Locale locale)
    : impl_(std::make_shared<Impl>()) {
    impl_->dateFormat = std::move(dateFormat);
    impl_->timeZone = std::move(timeZone);
    impl_->locale = std::move(locale);
    impl_->formatter = makeFormatter(*impl_);
    impl_->patternHasWhiteSpace = containsWhiteSpace(icu::UnicodeString::fromUTF8(impl_->dateFormat));
}

const std::string& DateFormatter::dateFormat() const {
    return impl_->dateFormat;
}
const TimeZone& DateFormatter::timeZone() const {
    return impl_->timeZone;
}
const Locale& DateFormatter::locale() const {
    return impl_->locale;
}

std::string DateFormatter::string(Date date) const {
    if (!impl_->formatter) return {};
    const UDate millis = date.clampedToCalendarRange().timeIntervalSince1970() * 1000.0;
    icu::UnicodeString text;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->formatter->format(millis, text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    if (!impl_->formatter || text.empty() || text.size() > kMaxTextLength) return std::nullopt;
    const auto input = icu::UnicodeString::fromUTF8(text);
    // ICU skips white space before every field even when not lenient; a pattern without blanks takes
    // no text with blanks.
    if (!impl_->patternHasWhiteSpace && containsWhiteSpace(input)) return std::nullopt;
    icu::ParsePosition position(0);
    UDate millis = 0;
    {
        std::lock_guard lock(impl_->mutex);
        millis = impl_->formatter->parse(input, position);
    }
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

}  // namespace foundation
