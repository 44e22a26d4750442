// stb_truetype's implementation for the page; desktop builds link Debian's libstb instead.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
