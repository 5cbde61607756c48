#include "foundation/Digest.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(Digest, FoldsThePasswordsMd5IntoEightCharacters)
{
    EXPECT_EQ(MakeLoginHash("correct horse"), "sX6rDLaa");
    EXPECT_EQ(MakeLoginHash(""), "tlJwpbo6");
}

TEST(Digest, BuildsTheBasicAuthorizationLine)
{
    EXPECT_EQ(MakeBasicAuthHeader(CURL::Parse("ann:p@ss@dvr")), "Authorization: Basic YW5uOnBAc3M=");
    EXPECT_EQ(MakeBasicAuthHeader(CURL::Parse("dvr")), "Authorization: Basic Og==");
}

}  // namespace
}  // namespace tarsk
