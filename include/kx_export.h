/* Marks the C entry points a library exports; everything else stays hidden. */
#ifndef KX_EXPORT_H
#define KX_EXPORT_H

#ifdef __cplusplus
#define KX_EXTERN_C extern "C"
#else
#define KX_EXTERN_C
#endif

#ifdef _WIN32
#define KX_EXPORT KX_EXTERN_C __declspec(dllexport)
#else
#define KX_EXPORT KX_EXTERN_C __attribute__((visibility("default")))
#endif

#endif
