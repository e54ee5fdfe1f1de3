# Les commandes du README : make run, make test, make bench ; pour installer,
# make install et make paquet ; pour l'intégration continue, make test-release et
# make format ; make ordre après un changement de la chaîne de compilation.
# build/ est la construction optimisée (make run, installation, make bench) ;
# les tests ont la leur, build-test/, en Debug ; make test-release (pour
# l'intégration continue) les construit optimisés dans build-release-tests/ et
# leur fait jouer build/magasin. Une fois tout à jour, make run ne dit rien de
# la construction : Ninja n'entre dans aucun dossier et son « no work to do »
# est filtré. --fresh reconfigure un dossier laissé par un autre générateur.
.PHONY: run test test-release bench build install paquet

SHELL := /bin/bash

# Une construction à la fois (flock) : plusieurs make run lancés ensemble, depuis
# plusieurs terminaux, attendent que la première ait fini au lieu d'écrire les mêmes
# fichiers en même temps.
VERROU_CONSTRUCTION := build/.verrou-construction
build:
	@mkdir -p build
	@flock $(VERROU_CONSTRUCTION) bash -c \
	    'test -f build/build.ninja || cmake --preset release --fresh; \
	     cmake --build --preset release | { grep -v "^ninja: no work to do\.$$" || true; }; \
	     exit $${PIPESTATUS[0]}'

# Le dossier de travail run/ est préparé depuis l'exemple la première fois
# seulement : les lancements suivants gardent ce que les précédents ont sauvé. Il
# paraît entier ou pas du tout : copié dans un dossier temporaire voisin, puis
# renommé ; de deux lancements simultanés, un seul renommage réussit.
# git ne garde pas les droits d'un fichier : le mot de passe d'exemple et sa
# copie sont remis lisibles par leur seul propriétaire à chaque lancement.
#
# Un statut autre que 0 est dit en une ligne, sur l'erreur standard. Au
# terminal, make run finit ensuite sans erreur : cette ligne tient lieu du
# « make: *** [...] Error N » que make écrirait. L'entrée venue d'un fichier ou
# d'un tube, c'est un script qui lit le statut : make run échoue alors.
# Un Ctrl-C au terminal frappe tout le groupe : le programme, ce shell et make.
# Le shell y répond par une fonction qui ne fait rien (l'ignorer, le programme
# en hériterait et ne s'arrêterait plus) : il survit au programme, dit son
# statut 130 et finit sans erreur ; make, qui n'a alors pas de commande en
# échec, s'arrête sans écrire son « *** [...] Interrupt ». Un programme tué l'a
# été au milieu d'une ligne, une invite souvent : la ligne du statut a la sienne.
run: build
	@chmod 600 exemple/donnee/mdp.txt
	@test -d run/donnee || { \
	    neuf=$$(mktemp -d run.XXXXXX) && cp -R exemple/donnee "$$neuf/donnee" && \
	    { mv -T "$$neuf" run 2>/dev/null || \
	      { mkdir -p run && mv -T "$$neuf/donnee" run/donnee 2>/dev/null; } || true; }; \
	    rm -rf "$$neuf"; }
	@test ! -f run/donnee/mdp.txt || chmod 600 run/donnee/mdp.txt
	@trap : INT; cd run && ../build/magasin; statut=$$?; \
	    case $$statut in \
	        0) exit 0 ;; \
	        1) cause="client suspendu" ;; \
	        2) cause="fin de l'entrée avant la fin du dialogue : rien n'est sauvegardé" ;; \
	        3) cause="une sauvegarde a échoué ou n'a pu tout garder (voir la sortie d'erreur)" ;; \
	        4) cause="écriture impossible sur la sortie standard" ;; \
	        *) cause="statut inconnu"; \
	           ((statut <= 128)) || { cause="arrêt par le signal $$((statut - 128))"; echo >&2; } ;; \
	    esac; \
	    echo "(fin du programme : statut $$statut, $$cause)" >&2; \
	    test -t 0 || exit $$statut

# Ce que fait cmake --install, construction comprise : sous PREFIX, dans la
# racine DESTDIR s'il y en a une.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Le paquet Debian, build-paquet/magasin_<version>_<arch>.deb : une construction
# à part (Release, bibliothèque C partagée, durcie), puis CPack.
paquet:
	cmake --workflow --preset paquet --fresh

test:
	@test -f build-test/build.ninja || cmake --preset default --fresh
	cmake --build --preset default
	ctest --preset default

test-release: build
	cmake --workflow --preset release-tests

# Le banc d'essai, construit à côté du programme optimisé.
.PHONY: banc
banc: build
	@flock $(VERROU_CONSTRUCTION) bash -c \
	    'cmake --build --preset release --target banc | { grep -v "^ninja: no work to do\.$$" || true; }; \
	     exit $${PIPESTATUS[0]}'

# Hors des tests : de longues sessions rejouées par le binaire optimisé.
bench: banc
	@build/banc build/magasin 10000 100000

# Relève les fonctions de la bibliothèque C qu'une visite exécute (le programme
# de build/ joué pas à pas), que lld range en tête du code de la caisse liée
# statiquement : après un changement de la chaîne de compilation (g++, la
# bibliothèque C), pour que ce qu'une visite joue reste dans peu de pages.
.PHONY: ordre
ordre: banc
	build/banc --ordre build/magasin build/libmagasin_lib.a > cmake/ordre_chaud.txt.neuf
	mv cmake/ordre_chaud.txt.neuf cmake/ordre_chaud.txt

# Met les sources C++ à la forme de .clang-format ; bash .ci/format vérifie.
.PHONY: format
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# Campagne de fuzzing AFL++, hors des tests : make fuzz [SECONDES=600] [COEURS=4].
.PHONY: fuzz
SECONDES ?= 120
COEURS ?= 1
fuzz:
	bash tests/fuzz/lancer $(SECONDES) $(COEURS)
