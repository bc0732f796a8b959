/*
 * Computes independently, from the conversion models, the text a filter service is expected to
 * hand to the chain. ReferenceFilter first checks the settings, then decodes the text to UTF-16,
 * runs ReferenceConversions on it and encodes the result in the same layout. It returns nothing
 * when the settings exclude the message or a conversion fails.
 */
#include "reference.h"

#include "bbcodes_to_html_model.h"
#include "encode_html_model.h"
#include "html_to_bbcodes_model.h"
#include "remove_html_model.h"

namespace testhost {

std::u16string ReferenceConversions(Service service, const std::u16string& wide, const Settings& s) {
  // BBCodes are made before the HTML is removed, as afterwards no tags would be left to convert.
  if (service == Service::Recv) return RemoveHtmlModel(s.bbCodes ? HtmlToBBCodesModel(wide) : wide);
  const std::u16string encoded = EncodeHtmlModel(wide);
  return s.html ? BBCodesToHtmlModel(encoded) : encoded;
}

std::optional<std::string> ReferenceFilter(Service service, DWORD flags, const std::string& bytes, const Settings& s,
                                           unsigned langCodePage, bool encrypted) {
  const bool receive = service == Service::Recv;
  flags = EffectiveFlags(service, flags);
  if (!(receive ? s.filterIn : s.filterOut)) return std::nullopt;
  // Bit 1 admits every message, bit 2 only encrypted ones: applyTo 2 with encrypted false gives
  // nothing, while 3 admits both.
  if (!(s.applyTo & 1) && !((s.applyTo & 2) && encrypted)) return std::nullopt;

  if (!(flags & kFlagUtf8) && (flags & kFlagUnicodePair)) {
    const std::u16string result = ReferenceConversions(service, PairWidePart(bytes), s);
    // Both parts come from the UTF-16 result; the incoming ANSI part is ignored.
    std::optional<std::string> ansi = Encode(langCodePage, result);
    if (!ansi) return std::nullopt;
    return PairMessage(*ansi, result);
  }
  // UTF-8, or plain ANSI in the system code page on receive and the language pack's on send.
  const unsigned codePage = (flags & kFlagUtf8) ? CP_UTF8 : receive ? CP_ACP : langCodePage;
  std::optional<std::u16string> wide = Decode(codePage, bytes.c_str());
  if (!wide) return std::nullopt;
  std::optional<std::string> text = Encode(codePage, ReferenceConversions(service, *wide, s));
  if (!text) return std::nullopt;
  return *text + '\0';
}

}  // namespace testhost
