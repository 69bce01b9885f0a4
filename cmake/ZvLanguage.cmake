# The edition's language: a maker issues the installer in one of these codes
# (-DZV_LANGUAGE=jp), and each code shows one column of the language table.
set(ZV_LANGUAGE_COLUMNS
  cn=zh_CN tw=zh_TW en=en_US kr=ko_KR vn=vi_VN th=th_TH id=in_ID jp=ja_JP ru=ru_RU pt=pt_PT
  es=es_ES ar=ar_IL tr=tr_TR fr=fr_FR de=de_DE it=it_IT fa=fa_IR ms=ms_MY uk=uk_UA)
set(ZV_LANGUAGE "cn" CACHE STRING "Edition language: cn (default) or another code of ZV_LANGUAGE_COLUMNS")

# Every code's column must be in the table's header row, or the edition
# would silently show the first column.
file(STRINGS "${CMAKE_SOURCE_DIR}/skin/multi_language.tsv" table_header LIMIT_COUNT 1)
string(REGEX REPLACE "[\r\n]" "" table_header "${table_header}")
string(REPLACE "\t" ";" table_columns "${table_header}")
set(ZV_LANGUAGE_CODES "")
set(ZV_LANGUAGE_ENTRIES "")
foreach(pair IN LISTS ZV_LANGUAGE_COLUMNS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 code)
  list(GET parts 1 column)
  if(NOT column IN_LIST table_columns)
    message(FATAL_ERROR "skin/multi_language.tsv has no column ${column} for language ${code}")
  endif()
  list(APPEND ZV_LANGUAGE_CODES ${code})
  string(APPEND ZV_LANGUAGE_ENTRIES "    {L\"${code}\", L\"${column}\"},\n")
endforeach()
set_property(CACHE ZV_LANGUAGE PROPERTY STRINGS ${ZV_LANGUAGE_CODES})
if(NOT ZV_LANGUAGE IN_LIST ZV_LANGUAGE_CODES)
  list(JOIN ZV_LANGUAGE_CODES ", " known)
  message(FATAL_ERROR "ZV_LANGUAGE must be one of ${known}: ${ZV_LANGUAGE}")
endif()
configure_file("${CMAKE_SOURCE_DIR}/config/edition_languages.h.in" "${ZV_GENERATED_DIR}/config/edition_languages.h" @ONLY)
