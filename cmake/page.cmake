# The page: Vite builds page/ into the build folder, then every file is
# Brotli-compressed into a generated table that the executables link. The
# build also lists the npm packages the page holds, for the notices.
find_program(NPM npm REQUIRED)
file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/page/src/* ${CMAKE_SOURCE_DIR}/page/public/*)
set(page_dist ${CMAKE_BINARY_DIR}/page-dist)
set(SONDREL_PAGE_PACKAGES ${CMAKE_BINARY_DIR}/page-packages.json)
add_custom_command(OUTPUT ${page_dist}/index.html ${SONDREL_PAGE_PACKAGES}
  COMMAND ${CMAKE_COMMAND} -E env SONDREL_PAGE_OUT=${page_dist}
    SONDREL_PAGE_PACKAGES=${SONDREL_PAGE_PACKAGES} ${NPM} run --silent build
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/page
  DEPENDS ${page_sources}
    ${CMAKE_SOURCE_DIR}/page/index.html ${CMAKE_SOURCE_DIR}/page/package.json
    ${CMAKE_SOURCE_DIR}/page/vite.config.ts ${CMAKE_SOURCE_DIR}/page/vite/bundled_packages.ts
    ${CMAKE_SOURCE_DIR}/page/tsconfig.json
  COMMENT "Building the page"
  VERBATIM)

add_executable(embed_page_assets ${CMAKE_SOURCE_DIR}/src/app_shell/server/page_embedder/embed_page_assets.cpp)
target_link_libraries(embed_page_assets PRIVATE PkgConfig::BROTLI)
set_target_properties(embed_page_assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(page_table ${CMAKE_BINARY_DIR}/generated/page_assets_table.cpp)
add_custom_command(OUTPUT ${page_table}
  COMMAND embed_page_assets ${page_dist} ${page_table}
  DEPENDS embed_page_assets ${page_dist}/index.html
  COMMENT "Embedding the page"
  VERBATIM)
add_library(sondrel_page_assets STATIC ${page_table})
target_link_libraries(sondrel_page_assets PUBLIC sondrel_server)
