/*
 * Defines the fixed values declared in the settings header: phrases, code page name, file and
 * folder names, the title and the link addresses.
 */
#include "settings/settings.h"

namespace quarnel {

const std::string KeyFilePassPhrase = "<<<Old red fern>>>";
const std::string NoPasswordPhrase = "Red,Tan,Azure,Gold,Plum";
const std::u16string DefaultPasswordText = u"Rook harbor";
const char* const AnsiCodePage = "WINDOWS-1251";
const std::u16string KeyFileName = u"secret.key";
const std::u16string PersonalFolderName = u"quarnel";
const std::u16string HelpFileName = u"Quarnel.html";
const std::u16string ApplicationTitle = u"Quarnel";

// Aggregate initialisation is positional, so these entries must stay in the order of the
// LinkAddresses fields.
const LinkAddresses Links = {
    "https://quarnel.example/help/",
    "https://quarnel.example/support/error-report/",
    "https://quarnel.example/quarnel/reviews/",
    "mailto:support@quarnel.example",
    "https://quarnel.example/contact/",
    "skype:quarnel.example?chat",
    "https://quarnel.example/quarnel/",
};

}  // namespace quarnel
