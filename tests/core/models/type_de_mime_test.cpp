#include "models/type_de_mime.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(TypeDeMime, KindByTheBeginningOfTheTypeInAnyCase)
{
    const std::vector<std::pair<QString, QString>> cas = {
        {"image/jpeg", "image"},       {"IMAGE/PNG", "image"},        {"video/mp4", "video"},
        {"Audio/ogg; codecs=opus", "audio"}, {"application/pdf", "document"}, {"", "document"},
        {"imagex/jpeg", "document"},   {"text/image/", "document"},
    };
    for (const auto &[mime, attendu] : cas)
        EXPECT_EQ(typeDeMime(mime), attendu) << mime.toStdString();
}

} // namespace
} // namespace kovra
