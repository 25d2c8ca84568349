# Writes the element rules into a C++ source as one string constant.
file(READ ${SOURCE} script)
file(WRITE ${OUT} "// Made from page_script/element_rules.js by embed.cmake.\nnamespace orba::browser {\nextern const char* const kElementRulesScript;\nconst char* const kElementRulesScript = R\"ORBAJS(${script})ORBAJS\";\n}\n")
