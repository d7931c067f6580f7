// Domain to ASCII through ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/url/host_chars.hpp"
#include "platform/url/url.hpp"

namespace platform::url {
namespace {

// ICU always checks hyphens and DNS lengths; these bits are what a non-strict domain to ASCII
// does not check (CheckHyphens is off, VerifyDnsLength follows beStrict).
constexpr std::uint32_t HYPHEN_ERRORS =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t LENGTH_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// One immutable ICU service per strictness, shared by all threads.
class Idna {
 public:
  explicit Idna(bool strict) {
    std::uint32_t options =
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
        UIDNA_NONTRANSITIONAL_TO_UNICODE;
    if (strict) options |= UIDNA_USE_STD3_RULES;
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(options, &status);
    if (U_FAILURE(status)) idna_ = nullptr;
  }
  ~Idna() {
    if (idna_ != nullptr) uidna_close(idna_);
  }
  Idna(const Idna&) = delete;
  Idna& operator=(const Idna&) = delete;

  const UIDNA* get() const { return idna_; }

 private:
  UIDNA* idna_ = nullptr;
};

const UIDNA* service(bool strict) {
  static const Idna lenient(false);
  static const Idna strict_idna(true);
  return strict ? strict_idna.get() : lenient.get();
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

enum class Conversion { ToAscii, ToUnicode };

// Runs one ICU conversion; returns false when ICU itself fails.
bool convert(const UIDNA* idna, Conversion kind, bool label, std::string_view input,
             std::string& out, std::uint32_t& errors) {
  out.resize(input.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const auto len = static_cast<std::int32_t>(input.size());
    const auto cap = static_cast<std::int32_t>(out.size());
    std::int32_t written = 0;
    if (kind == Conversion::ToAscii) {
      written = uidna_nameToASCII_UTF8(idna, input.data(), len, out.data(), cap, &info, &status);
    } else if (label) {
      written =
          uidna_labelToUnicodeUTF8(idna, input.data(), len, out.data(), cap, &info, &status);
    } else {
      written =
          uidna_nameToUnicodeUTF8(idna, input.data(), len, out.data(), cap, &info, &status);
    }
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(written) + 1);
      continue;
    }
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<std::size_t>(written));
    errors = info.errors;
    return true;
  }
  return false;
}

// Without CheckHyphens a label may still not read "xn--" once decoded. ICU folds that into
// its hyphen checks, which are off here, so it is checked on the labels that can decode so:
// their ASCII form starts with "xn--xn--".
bool has_decoded_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  std::size_t start = 0;
  while (start <= ascii.size()) {
    std::size_t end = ascii.find('.', start);
    if (end == std::string_view::npos) end = ascii.size();
    const std::string_view label = ascii.substr(start, end - start);
    if (label.starts_with("xn--xn--")) {
      std::string decoded;
      std::uint32_t errors = 0;
      if (!convert(idna, Conversion::ToUnicode, true, label, decoded, errors) ||
          decoded.starts_with("xn--")) {
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    // UTS #46 maps ASCII to its lower case and, with these options, checks nothing else
    // that applies to ASCII labels.
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    // ICU counts in int32_t; no real domain comes near this.
    if (domain.size() > (std::size_t{1} << 24)) return fail("domain is too long", "url");
    const UIDNA* idna = service(be_strict);
    if (idna == nullptr) return fail("the IDNA service of ICU is unavailable", "url");
    std::uint32_t errors = 0;
    if (!convert(idna, Conversion::ToAscii, false, domain, result, errors)) {
      return fail("domain could not be converted to ASCII", "url");
    }
    std::uint32_t ignored = HYPHEN_ERRORS;
    if (!be_strict) ignored |= LENGTH_ERRORS;
    if ((errors & ~ignored) != 0 || has_decoded_ace_prefix(idna, result)) {
      return fail("invalid domain \"" + std::string(domain) + "\"", "url");
    }
  }
  if (result.empty()) return fail("domain is empty once converted to ASCII", "url");
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return fail("domain contains a forbidden code point", "url");
    }
  }
  return result;
}

}  // namespace platform::url
