# L'installation que décrit docs/exploitation.md : cmake --install dans un
# préfixe neuf, puis une visite du programme installé sur les données installées.
# Variables : ARBRE (dossier de construction), SOURCES, TRAVAIL (dossier jetable).
function(comparer attendu obtenu)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${attendu}" "${obtenu}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${obtenu} diffère de ${attendu}")
  endif()
endfunction()

# Les droits d'un fichier, en octal (644).
function(verifierDroits fichier attendus)
  execute_process(COMMAND stat -c %a "${fichier}" OUTPUT_VARIABLE droits
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT droits STREQUAL attendus)
    message(FATAL_ERROR "${fichier} : droits ${droits} au lieu de ${attendus}")
  endif()
endfunction()

set(prefixe "${TRAVAIL}/prefixe")
file(REMOVE_RECURSE "${TRAVAIL}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${ARBRE}" --prefix "${prefixe}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cmake --install a échoué : ${statut}")
endif()

# Rien d'autre que les programmes, leurs pages de manuel, la documentation et
# les données d'exemple.
set(exemple share/magasin/exemple/donnee)
set(attendus bin/magasin bin/magasin-admin bin/magasin-essai-partage share/man/man1/magasin.1.gz
             share/man/man8/magasin-admin.8.gz share/man/man8/magasin-essai-partage.8.gz
             share/doc/magasin/README.md ${exemple}/articles.txt ${exemple}/client.txt
             ${exemple}/mdp.txt)
file(GLOB documents RELATIVE "${SOURCES}" "${SOURCES}/docs/*")
foreach(document ${documents})
  list(APPEND attendus share/doc/magasin/${document})
endforeach()
list(SORT attendus)
file(GLOB_RECURSE installes RELATIVE "${prefixe}" "${prefixe}/*")
list(SORT installes)
if(NOT installes STREQUAL attendus)
  message(FATAL_ERROR "installés : ${installes}\nattendus : ${attendus}")
endif()
foreach(nom articles.txt client.txt mdp.txt)
  comparer("${SOURCES}/exemple/donnee/${nom}" "${prefixe}/${exemple}/${nom}")
endforeach()
comparer("${SOURCES}/README.md" "${prefixe}/share/doc/magasin/README.md")
foreach(document ${documents})
  comparer("${SOURCES}/${document}" "${prefixe}/share/doc/magasin/${document}")
endforeach()

# Chaque page installée se décompresse en celle de l'arbre, version comprise.
foreach(page man1/magasin.1 man8/magasin-admin.8 man8/magasin-essai-partage.8)
  get_filename_component(nom "${page}" NAME)
  execute_process(COMMAND gzip -dc "${prefixe}/share/man/${page}.gz" OUTPUT_VARIABLE installee
                  RESULT_VARIABLE statut)
  file(READ "${ARBRE}/man/${nom}" construite)
  if(NOT statut EQUAL 0 OR NOT installee STREQUAL construite OR construite MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "${page}.gz : statut ${statut}, page :\n${installee}")
  endif()
endforeach()

# Le mot de passe n'est lisible que par son propriétaire, installé puis copié
# comme le dit docs/exploitation.md.
verifierDroits("${prefixe}/${exemple}/mdp.txt" 600)
file(MAKE_DIRECTORY "${TRAVAIL}/magasin")
execute_process(COMMAND cp -R "${prefixe}/${exemple}" "${TRAVAIL}/magasin/"
                RESULT_VARIABLE statut)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cp -R a échoué : ${statut}")
endif()
verifierDroits("${TRAVAIL}/magasin/donnee/mdp.txt" 600)

# Le client 2 de l'exemple, sans budget, quitte aussitôt : le registre est relu
# puis réécrit tel quel.
file(WRITE "${TRAVAIL}/entree.txt" "2\n2\n0\n1\n1\n9\n")
execute_process(COMMAND "${prefixe}/bin/magasin" WORKING_DIRECTORY "${TRAVAIL}/magasin"
                INPUT_FILE "${TRAVAIL}/entree.txt" OUTPUT_VARIABLE sortie
                ERROR_VARIABLE erreur RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT erreur STREQUAL "" OR NOT sortie MATCHES "Au revoir !\n$")
  message(FATAL_ERROR "statut ${statut}, erreur « ${erreur} », sortie :\n${sortie}")
endif()
comparer("${SOURCES}/exemple/donnee/client.txt" "${TRAVAIL}/magasin/donnee/client.txt")

# magasin-admin installé porte les données d'exemple en lui : creer --exemple
# les écrit loin des sources, le mot de passe d'exemple redonné.
file(MAKE_DIRECTORY "${TRAVAIL}/neuf")
file(WRITE "${TRAVAIL}/mdp.txt" "patron\npatron\n3\n")
execute_process(COMMAND "${prefixe}/bin/magasin-admin" -C "${TRAVAIL}/neuf" creer --exemple
                INPUT_FILE "${TRAVAIL}/mdp.txt" OUTPUT_QUIET ERROR_VARIABLE erreur
                RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT erreur STREQUAL "")
  message(FATAL_ERROR "magasin-admin creer --exemple : statut ${statut}, erreur « ${erreur} »")
endif()
foreach(nom articles.txt client.txt mdp.txt)
  comparer("${SOURCES}/exemple/donnee/${nom}" "${TRAVAIL}/neuf/donnee/${nom}")
endforeach()
verifierDroits("${TRAVAIL}/neuf/donnee/mdp.txt" 600)

# L'essai d'un partage installé, joué sur un dossier local vu deux fois par le
# même chemin : le partage le plus sûr qui soit convient ; deux dossiers qui ne
# sont pas le même ne passent pas pour un partage. Rien n'y reste.
execute_process(COMMAND "${prefixe}/bin/magasin-essai-partage" --version
                OUTPUT_VARIABLE sortie RESULT_VARIABLE statut)
file(STRINGS "${SOURCES}/CMakeLists.txt" projet REGEX "^project\\(")
string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" version "${projet}")
if(NOT statut EQUAL 0 OR NOT sortie STREQUAL "magasin-essai-partage ${version}\n")
  message(FATAL_ERROR "magasin-essai-partage --version : statut ${statut}, sortie « ${sortie} »")
endif()
file(MAKE_DIRECTORY "${TRAVAIL}/partage" "${TRAVAIL}/autre")
execute_process(COMMAND env "MAGASIN=${prefixe}/bin/magasin" "${prefixe}/bin/magasin-essai-partage"
                        --tours 4 "${TRAVAIL}/partage" "${TRAVAIL}/partage"
                OUTPUT_VARIABLE sortie ERROR_VARIABLE erreur RESULT_VARIABLE statut)
if(NOT statut EQUAL 0 OR NOT erreur STREQUAL "" OR NOT sortie MATCHES "^Le partage convient")
  message(FATAL_ERROR "magasin-essai-partage : statut ${statut}, erreur « ${erreur} », sortie « ${sortie} »")
endif()
execute_process(COMMAND env "MAGASIN=${prefixe}/bin/magasin" "${prefixe}/bin/magasin-essai-partage"
                        "${TRAVAIL}/partage" "${TRAVAIL}/autre"
                OUTPUT_VARIABLE sortie ERROR_VARIABLE erreur RESULT_VARIABLE statut)
if(NOT statut EQUAL 1 OR NOT erreur MATCHES "ne sont pas deux vues d'un même dossier")
  message(FATAL_ERROR "magasin-essai-partage sur deux dossiers : statut ${statut}, erreur « ${erreur} »")
endif()
file(GLOB restes "${TRAVAIL}/partage/*" "${TRAVAIL}/autre/*")
if(restes)
  message(FATAL_ERROR "magasin-essai-partage a laissé : ${restes}")
endif()
