// SPDX-License-Identifier: MIT
// The password key, the mask byte and the signature rule of coded files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "coding/password_key.h"

namespace {

// A password whose characters, each combined with the constant, add up to sum.
Str PasswordWithSum(int sum) {
  std::string chars;
  // Whole 255s go first and the rest last: 256 becomes characters for 255 and 1. Combining with
  // the constant a second time gives the wanted value back, since XOR undoes itself.
  while (sum > 255) {
    chars += static_cast<char>(255 ^ PasswordConstant);
    sum -= 255;
  }
  if (sum > 0) chars += static_cast<char>(sum ^ PasswordConstant);
  // The length is passed along because a part equal to PasswordConstant makes a zero byte, which
  // would end a C string early.
  return StrOfBytes(reinterpret_cast<const uint8_t*>(chars.data()), static_cast<int>(chars.size()));
}

}  // namespace

TEST(CodingKey, KeyIsTheSquareOfTheNearestRootOfTheSum) {
  struct Case {
    int Sum;
    int32_t Key;
  };
  // The root changes between n * n + n and the next sum: 12 has root 3.46 and gives 3 * 3, 13 has
  // root 3.61 and gives 4 * 4. At the top, 64770 is 254 * 255 and still rounds down. Rounding up
  // can make the key larger than the sum, as 255 gives 256.
  const Case cases[] = {{0, 0},         {1, 1},        {2, 1},     {3, 4},
                        {6, 4},         {7, 9},        {12, 9},    {13, 16},
                        {20, 16},       {21, 25},      {255, 256}, {64770, 254 * 254},
                        {64771, 65025}, {65025, 65025}};
  for (const Case& c : cases)
    EXPECT_EQ(PasswordKey(PasswordWithSum(c.Sum)), c.Key) << c.Sum;
}

TEST(CodingKey, RangeEdges) {
  EXPECT_EQ(PasswordKey(StrOf("")), 0);
  // A character equal to the constant adds 0, so ten of them give the same key as an empty
  // password.
  std::string constants(10, static_cast<char>(PasswordConstant));
  EXPECT_EQ(PasswordKey(StrOf(constants.c_str())), 0);
  Str longest = PasswordWithSum(65025);
  ASSERT_EQ(longest.Length, 255);
  EXPECT_EQ(PasswordKey(longest), 65025);
  EXPECT_EQ(MaskByte(PasswordKey(longest)), 129);
}

TEST(CodingKey, MaskOfTheWorkedKeys) {
  // The masks agree with the low byte of the key plus a quarter of it: 9 + 2 is 11, 100 + 25 is
  // 125, and 256 + 64 is 320, whose low byte is 64.
  const int32_t keys[] = {0, 1, 4, 9, 100, 256, 1024, 65025};
  const uint8_t masks[] = {0, 1, 5, 11, 125, 64, 0, 129};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(MaskByte(keys[i]), masks[i]) << keys[i];
  EXPECT_EQ(MaskByte(32 * 32 * 7), 0);  // ten low bits zero
}

TEST(CodingKey, TwoHundredFiftySixKeysGiveOneHundredFortyMasks) {
  std::set<int32_t> keys;
  std::set<int> masks;
  // Sums up to 255 * 255 reach the roots 0 to 255, hence 256 keys. Different keys can share a
  // mask, so fewer masks than keys come out.
  for (int sum = 0; sum <= 65025; sum += 1) {
    int32_t key = PasswordKey(PasswordWithSum(sum));
    keys.insert(key);
    masks.insert(MaskByte(key));
  }
  EXPECT_EQ(keys.size(), 256u);
  EXPECT_EQ(masks.size(), 140u);
}

TEST(CodingKey, TransformTwiceRestoresEveryByte) {
  for (int mask = 0; mask < 256; ++mask)
    for (int byte = 0; byte < 256; ++byte)
      ASSERT_EQ(TransformByte(TransformByte(static_cast<uint8_t>(byte), static_cast<uint8_t>(mask)),
                              static_cast<uint8_t>(mask)),
                byte);
  EXPECT_EQ(TransformByte(0x41, 0), 0x41);
  EXPECT_EQ(TransformByte(0x41, 0xFF), 0xBE);
}

TEST(CodingKey, SignatureNeedsThreeBytesZRB) {
  const uint8_t zrb[] = {'Z', 'R', 'B', 'x'};
  const uint8_t zrc[] = {'Z', 'R', 'C'};
  const uint8_t zbr[] = {'Z', 'B', 'R'};
  EXPECT_TRUE(CarriesSignature(zrb, 3));
  EXPECT_TRUE(CarriesSignature(zrb, 4));
  // The third byte in memory is still B here; the length has to decide, not what lies beyond it.
  EXPECT_FALSE(CarriesSignature(zrb, 2));
  EXPECT_FALSE(CarriesSignature(zrb, 1));
  EXPECT_FALSE(CarriesSignature(zrb, 0));
  EXPECT_FALSE(CarriesSignature(zrc, 3));
  EXPECT_FALSE(CarriesSignature(zbr, 3));
}
