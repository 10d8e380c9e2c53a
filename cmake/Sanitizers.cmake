# MIRL_SANITIZE=address;undefined builds everything with those sanitizers.
if(MIRL_SANITIZE)
  list(JOIN MIRL_SANITIZE "," _mirl_san)
  add_compile_options(-fsanitize=${_mirl_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_mirl_san})
endif()
if(MIRL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
