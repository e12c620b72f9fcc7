#pragma once

// The hot vector loops are compiled three times: for the x86-64 baseline,
// for processors with AVX2 and FMA (x86-64-v3, nearly every x86 machine
// since 2015) and for those with AVX-512 (x86-64-v4: twice the registers
// and masked selects, which halve the time of the branch-free logarithms).
// Each call takes the copy of sigproc::vectorPath() (VectorPath.h), chosen
// once from what the processor has and TARVOS2_VECTOR. Every build compiles
// every copy, the sanitized one too.
//
// A kernel is written as a function whose signature line is a macro and
// whose body follows it:
//
//   SIGPROC_KERNEL(void, mul, (const float* src, float* dst, int n), (src, dst, n))
//   {
//       ... // the body; the constant Path (0 baseline, 1 v3, 2 v4) may tune it
//   }
//
// This defines `mul` with that signature, which calls the copy of the path
// in force: three functions of their own target (mulBase, mulV3, mulV4,
// internal) into which the body, a template on the path (mulKernel<Path>),
// is inlined. SIGPROC_KERNEL_WITH(attributes, ...) gives the copies and the
// body the same extra attributes (an optimize attribute has to be on both
// for GCC to inline the one into the other). Overloads and kernels in an
// anonymous namespace work as plain functions do. The kernels are for
// calls over whole blocks: the path is one load a call (and its choice, at
// the first call of the process).
#include "VectorPath.h"

#define SIGPROC_INLINE inline __attribute__((always_inline))

#if defined(__x86_64__)
#define SIGPROC_TARGET_V3 __attribute__((target("arch=x86-64-v3")))
#define SIGPROC_TARGET_V4 __attribute__((target("arch=x86-64-v4")))

#define SIGPROC_KERNEL_WITH(attrs, ret, name, params, args)                                                         \
    template <int Path>                                                                                             \
    static attrs SIGPROC_INLINE ret name##Kernel params;                                                            \
    static attrs SIGPROC_TARGET_V4 ret name##V4 params { return name##Kernel<2> args; }                             \
    static attrs SIGPROC_TARGET_V3 ret name##V3 params { return name##Kernel<1> args; }                             \
    static attrs ret name##Base params { return name##Kernel<0> args; }                                             \
    ret name params                                                                                                 \
    {                                                                                                               \
        switch (::sigproc::detail::pathInForce()) {                                                                 \
        case int(::sigproc::VectorPath::V4):                                                                        \
            return name##V4 args;                                                                                   \
        case int(::sigproc::VectorPath::V3):                                                                        \
            return name##V3 args;                                                                                   \
        case int(::sigproc::VectorPath::Baseline):                                                                  \
            return name##Base args;                                                                                 \
        }                                                                                                           \
        ::sigproc::detail::chooseVectorPath();                                                                      \
        return name args;                                                                                           \
    }                                                                                                               \
    template <int Path>                                                                                             \
    static attrs SIGPROC_INLINE ret name##Kernel params
#else
// One copy, the baseline's.
#define SIGPROC_KERNEL_WITH(attrs, ret, name, params, args)                                                         \
    template <int Path>                                                                                             \
    static attrs SIGPROC_INLINE ret name##Kernel params;                                                            \
    ret name params { return name##Kernel<0> args; }                                                                \
    template <int Path>                                                                                             \
    static attrs SIGPROC_INLINE ret name##Kernel params
#endif

#define SIGPROC_KERNEL(ret, name, params, args) SIGPROC_KERNEL_WITH(, ret, name, params, args)
