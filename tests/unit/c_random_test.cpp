// The page's and the Windows program's rand and srand (platform/c_random.cpp) against the C library's on this desktop
// (glibc): the stars and petals are laid out from them, so the page's frames equal the desktop's
// only while the sequences agree. The page's versions are compiled here under other names.
#include <cstdlib>

#define rand PageRand
#define srand PageSrand
#include "platform/c_random.cpp"
#undef rand
#undef srand

#include <gtest/gtest.h>

TEST(PageRandom, SequencesEqualTheDesktopCLibrary)
{
    // 42 and 123 lay out the stars and petals; 0 is taken as 1; the rest reach the high bit.
    for (unsigned int seed : { 42u, 123u, 0u, 1u, 20261215u, 0x80000000u, 0xFFFFFFFFu }) {
        srand(seed);
        PageSrand(seed);
        for (int i = 0; i < 2000; i++) ASSERT_EQ(PageRand(), rand()) << "seed " << seed << ", value " << i;
    }
}
