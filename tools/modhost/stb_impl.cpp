// The one translation unit that holds the stb image reader (the host's BMP
// files; PNG for the benchmarks' peer program, which reads the corpus so)
// and writer.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// No other format: the host's have their own libraries, and some of the rest
// would take any few bytes for a picture (a TGA header has no signature).
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
