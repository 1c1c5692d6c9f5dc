# Lets a target compile against the headers of a JUCE-based static library without compiling
# JUCE's module sources again: same include paths, same definitions, same link.
function(velk_use_juce_library consumer provider)
    target_include_directories(${consumer} PRIVATE
        $<TARGET_GENEX_EVAL:${provider},$<TARGET_PROPERTY:${provider},INCLUDE_DIRECTORIES>>)
    target_compile_definitions(${consumer} PRIVATE
        $<TARGET_GENEX_EVAL:${provider},$<TARGET_PROPERTY:${provider},COMPILE_DEFINITIONS>>)
    target_link_libraries(${consumer} PRIVATE ${provider})
endfunction()
