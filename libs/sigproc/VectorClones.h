#pragma once

// The hot vector loops are compiled three times: for the x86-64 baseline,
// for processors with AVX2 and FMA (x86-64-v3, nearly every x86 machine
// since 2015) and for those with AVX-512 (x86-64-v4: twice the registers
// and masked selects, which halve the time of the branch-free logarithms);
// the dynamic loader picks one copy once, from what the processor reports
// (SIGPROC_CLONES is defined where it does). The loop bodies they call are forced inline so that each copy
// gets its own vector code. Sanitized builds keep the single baseline copy.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define SIGPROC_WIDE __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define SIGPROC_CLONES 1
#endif
#else
#define SIGPROC_WIDE __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define SIGPROC_CLONES 1
#endif
#endif
#endif
#ifndef SIGPROC_WIDE
#define SIGPROC_WIDE
#endif

#define SIGPROC_INLINE inline __attribute__((always_inline))
