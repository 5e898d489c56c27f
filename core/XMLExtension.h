#pragma once
// A dictionary of typed values as XML text and back: the document element
// "root" is the dictionary, each entry an element named after its key with
// an attribute "datatype" naming the value's type ("Integer", "Single",
// "Double", "String", "Boolean", "Color", "ISO8601TimeStampTVX",
// "Dictionary", "Array", "SmartFolderItemTVX", "PNGPicture"); texts, saved
// file references and pictures (as PNG files, transparency included) are
// percent-encoded, nested dictionaries and arrays are nested elements, array
// items are named "array_<index>". The reader also takes "Picture" (a
// picture file of any common format).
//
// What is written reads back equal: numbers keep every digit, and a key that
// cannot stand as an element name as it is (a number, a blank, any character
// XML refuses), or that is no text, keeps its exact form in an attribute
// "key" (with "keytype" for a key that is a number or a Boolean), so no two
// keys ever share one entry (a key holding characters an attribute cannot
// carry is percent-encoded there, marked keyencoding="url"). Documents
// without those attributes read as they always did. Only nil is "no value":
// an empty text, 0 and False are written and read like any other value. A
// dictionary or array that holds itself (directly or further down) raises
// fw::InvalidArgumentException instead of being written for ever.

#include "framework/base/Dictionary.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"
#include "framework/files/Xml.h"

#include <string>
#include <string_view>

namespace XMLExtension {

// The whole document's text; for a nil dictionary an empty document.
[[nodiscard]] std::string AsXMLStringTVX(const fw::Ref<fw::Dictionary>& dictionary);
// Appends the element for one key and value as the node's last child (a
// nil value appends nothing). NilObjectException for a nil node.
void ToXMLStringTVX_ProcessDataType(const fw::Ref<fw::XmlNode>& node, std::string_view name,
                                    const fw::Variant& value);
// Appends an element of exactly that name holding the text (percent-encoded
// on request). NilObjectException for a nil node or one of no document.
void SetString(const fw::Ref<fw::XmlNode>& node, std::string_view name, std::string_view text,
               bool urlEncode);

// The dictionary in the text; nil for an empty text or text that is no XML
// (its parse message goes to the system log).
[[nodiscard]] fw::Ref<fw::Dictionary> AsDictionaryFromXMLStringTVX(std::string_view text);
// The value one node stands for, by its "datatype". Values nested more than
// 512 levels deep raise XmlException (the dictionary reader above answers
// nil for them).
[[nodiscard]] fw::Variant ToDictionaryFromXMLTVX_ParseNode(const fw::Ref<fw::XmlNode>& node);

}  // namespace XMLExtension
