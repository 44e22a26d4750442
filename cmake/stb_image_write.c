// stb_image_write's implementation for the Windows program; Linux builds link Debian's libstb.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
