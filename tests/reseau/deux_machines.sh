#!/usr/bin/env bash
# Deux machines sur un même dossier de données, sur un vrai système de fichiers
# réseau : un serveur GlusterFS et deux clients, chacun dans son espace de noms
# réseau, un volume monté deux fois avec les réglages de docs/exploitation.md
# (« Plusieurs machines »). Tout est monté et démonté ici : noms uniques, chaque
# processus arrêté par son propre pid, rien ne reste.
#
# Joué ensuite, chacun jusqu'au bout : les sessions qui se chevauchent des tests
# de bout en bout, réparties entre les deux montages ; le grand livre exact de
# douze caisses et d'un responsable sur les deux montages ; l'essai que livre le
# paquet (magasin-essai-partage) ; et les pannes : le serveur tué puis relancé
# pendant une sauvegarde et pendant une visite ouverte, puis une seconde caisse
# sur le même client ; le réseau d'un client coupé 10 s, puis 60 s, pendant une
# sauvegarde et pendant une visite. Chacune finit sans rien perdre sans le dire,
# sans cagnotte dépensée deux fois.
#
# Usage : deux_machines.sh MAGASIN MAGASIN_PANNE TESTS_BOUT_EN_BOUT TESTS_ALEATOIRE
#                          ESSAI_PARTAGE [--reglages-par-defaut] [--sans-coupures]
#   --reglages-par-defaut  le volume et les clients aux réglages par défaut de
#                          GlusterFS : pour voir ce qu'ils perdent (à la main).
#   --sans-coupures        sans les coupures du réseau (plus de 80 s à elles deux).
# Statut : 0 tout tient ; 1 une perte ou un écart ; 77 sauté (pas root, pas de
# GlusterFS, pas d'espaces de noms réseau ou pas de FUSE).
set -uo pipefail

SAUTE=77
if (($# < 5)); then
    echo "usage : $0 MAGASIN MAGASIN_PANNE TESTS_BOUT_EN_BOUT TESTS_ALEATOIRE ESSAI_PARTAGE [--reglages-par-defaut] [--sans-coupures]" >&2
    exit 64
fi
# Chemins absolus : les caisses sont lancées depuis leur dossier de données.
MAGASIN=$(realpath "$1") PANNE=$(realpath "$2") BOUT_EN_BOUT=$(realpath "$3")
ALEATOIRE=$(realpath "$4") ESSAI=$(realpath "$5")
shift 5
reglages=documentes
coupures=oui
for option in "$@"; do
    case $option in
    --reglages-par-defaut) reglages=defaut ;;
    --sans-coupures) coupures=non ;;
    *) echo "$0 : option inconnue : $option" >&2; exit 64 ;;
    esac
done

sauter() {
    echo "Deux machines : test sauté ($*)."
    exit $SAUTE
}
((EUID == 0)) || sauter "il faut être root"
for commande in glusterd gluster glusterfs nft ip nsenter unshare mount umount; do
    command -v "$commande" >/dev/null || sauter "$commande absent"
done
[[ -c /dev/fuse ]] || sauter "/dev/fuse absent"

# Les réglages que donne docs/exploitation.md : plus aucun cache des clients.
OPTIONS_VOLUME=(performance.quick-read performance.io-cache performance.read-ahead
    performance.stat-prefetch performance.open-behind performance.write-behind
    performance.readdir-ahead performance.nl-cache)
OPTIONS_CLIENT=(--attribute-timeout=0 --entry-timeout=0 --negative-timeout=0
    --fopen-keep-cache=off)

nom=mg$$$RANDOM
SRV=${nom}s CLA=${nom}a CLB=${nom}b
IP_SRV=10.77.0.1
travail=$(mktemp -d "${TMPDIR:-/tmp}/deux-machines.XXXXXX") || exit 1
etat=$travail/serveur  # /var/lib/glusterd, /run et /var/log/glusterfs du serveur
brique=$travail/brique
ma=$travail/a mb=$travail/b
reseaux=()
declare -A CAISSE_PID CAISSE_FD
ecarts=0

journal() { printf '[%(%T)T] %s\n' -1 "$*"; }
ecart() {
    echo "ÉCART : $*" >&2
    ecarts=$((ecarts + 1))
}

# Attend que la commande réussisse, au plus $1 dixièmes de seconde.
attendre() {
    local dixiemes=$1 i
    shift
    for ((i = 0; i < dixiemes; ++i)); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    "$@" 2>/dev/null
}

pidDe() { [[ -s $1 ]] && cat "$1"; }
vivant() { [[ -n ${1:-} ]] && kill -0 "$1" 2>/dev/null; }
# Le pid de la brique, que glusterd écrit dans le /run privé du serveur.
pidBrique() {
    local f
    for f in "$etat"/run/gluster/vols/vol/*.pid; do pidDe "$f"; return; done
}

arreter() {  # arrête le processus $1 (par son pid) et attend qu'il ne soit plus
    vivant "${1:-}" || return 0
    kill -CONT "$1" 2>/dev/null
    kill -KILL "$1" 2>/dev/null
    attendre 50 bash -c "! kill -0 $1"
}

nettoyer() {
    local caisse
    for caisse in "${!CAISSE_PID[@]}"; do arreter "${CAISSE_PID[$caisse]}"; done
    # Même injoignable (mountpoint échouerait), un montage se démonte.
    for m in "$ma" "$mb"; do grep -qF " $m fuse" /proc/mounts && umount -l "$m"; done
    arreter "$(pidDe "$travail/a.pid")"
    arreter "$(pidDe "$travail/b.pid")"
    arreter "$(pidBrique)"
    arreter "$(pidDe "$etat/run/glusterd.pid")"
    # Tout autre processus que le serveur aurait lancé sur cet état, par son pid.
    local p
    for p in /proc/[0-9]*; do
        [[ ${p#/proc/} != "$$" ]] && tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qF "$travail" &&
            arreter "${p#/proc/}"
    done
    for r in "${reseaux[@]}"; do ip netns del "$r" 2>/dev/null; done
    rm -rf "$travail"
}
trap nettoyer EXIT
trap 'exit 1' INT TERM

# Un pont dans l'espace du serveur, une paire veth par client.
preparer_reseau() {
    local r i=2
    for r in "$SRV" "$CLA" "$CLB"; do
        ip netns add "$r" || sauter "espaces de noms réseau refusés"
        reseaux+=("$r")
        ip -n "$r" link set lo up
    done
    ip -n "$SRV" link add pont type bridge
    ip -n "$SRV" addr add "$IP_SRV/24" dev pont
    ip -n "$SRV" link set pont up
    for r in "$CLA" "$CLB"; do
        ip -n "$SRV" link add "v$i" type veth peer name eth0 netns "$r"
        ip -n "$SRV" link set "v$i" master pont up
        ip -n "$r" addr add "10.77.0.$i/24" dev eth0
        ip -n "$r" link set eth0 up
        i=$((i + 1))
    done
}

# glusterd dans l'espace réseau du serveur et dans son propre espace de montage,
# son état à lui : rien de la machine n'est partagé.
demarrer_serveur() {
    rm -f "$etat/run/glusterd.pid"
    ip netns exec "$SRV" unshare -m --propagation private bash -c "
        mount --bind '$etat/lib' /var/lib/glusterd && mount --bind '$etat/run' /run &&
        mount --bind '$etat/log' /var/log/glusterfs && exec glusterd -p /run/glusterd.pid" ||
        return 1
    attendre 100 test -s "$etat/run/glusterd.pid" || return 1
    attendre 100 gluster_ volume list >/dev/null
}
gluster_() { nsenter -t "$(pidDe "$etat/run/glusterd.pid")" -m -n gluster --mode=script "$@"; }

creer_volume() {
    mkdir -p "$etat"/{lib,run,log} "$brique"
    cp -a /var/lib/glusterd/groups /var/lib/glusterd/hooks "$etat/lib/" 2>/dev/null
    demarrer_serveur || return 1
    gluster_ volume create vol "$IP_SRV:$brique" force >/dev/null || return 1
    if [[ $reglages == documentes ]]; then
        local o
        for o in "${OPTIONS_VOLUME[@]}"; do gluster_ volume set vol "$o" off >/dev/null || return 1; done
    fi
    gluster_ volume start vol >/dev/null || return 1
    attendre 100 vivant "$(pidBrique)"
}

# Le volume monté dans l'espace réseau du client $1 ; nsenter --net garde le
# montage visible du reste de la machine.
monter() {
    local reseau=$1 point=$2 nomClient=$3 options=()
    [[ $reglages == documentes ]] && options=("${OPTIONS_CLIENT[@]}")
    mkdir -p "$point"
    nsenter --net="/run/netns/$reseau" glusterfs --volfile-server="$IP_SRV" --volfile-id=vol \
        --log-file="$travail/$nomClient.log" --pid-file="$travail/$nomClient.pid" \
        "${options[@]}" "$point" || return 1
    attendre 100 mountpoint -q "$point" && attendre 100 test -d "$point/."
}

# Le serveur tué (glusterd et sa brique), puis relancé : glusterd relance la
# brique ; les deux clients se reconnectent.
tuer_et_relancer_serveur() {
    arreter "$(pidBrique)"
    arreter "$(pidDe "$etat/run/glusterd.pid")"
    demarrer_serveur || return 1
    attendre 150 vivant "$(pidBrique)" || return 1
    attendre 300 ls "$ma/" >/dev/null && attendre 300 ls "$mb/" >/dev/null
}

# Le réseau du client $1 coupé, sans bruit : tout paquet perdu (nftables).
couper() {
    ip netns exec "$1" nft -f - <<'FIN'
table inet coupure {
    chain entree { type filter hook input priority 0; policy drop; }
    chain sortie { type filter hook output priority 0; policy drop; }
}
FIN
}
retablir() { ip netns exec "$1" nft delete table inet coupure; }

# --- Les caisses de fond : un programme dans un dossier, l'entrée par un tube.
# lancer NOM DOSSIER PROGRAMME [VARIABLE=valeur...]
lancer() {
    local nomCaisse=$1 dossier=$2 programme=$3
    shift 3
    rm -f "$travail/$nomCaisse".*
    mkfifo "$travail/$nomCaisse.entree"
    (cd "$dossier" && exec env "$@" "$programme" <"$travail/$nomCaisse.entree" \
        >"$travail/$nomCaisse.sortie" 2>"$travail/$nomCaisse.erreur") &
    CAISSE_PID[$nomCaisse]=$!
    local fd
    exec {fd}>"$travail/$nomCaisse.entree"
    CAISSE_FD[$nomCaisse]=$fd
}
envoyer() { printf '%b' "$2" >&"${CAISSE_FD[$1]}"; }
sortieDe() { cat "$travail/$1.sortie" 2>/dev/null; }
erreurDe() { cat "$travail/$1.erreur"; }
# Attend que la sortie de la caisse finisse par le texte $2 (au plus $3 s).
attendre_invite() {
    local fin=$2
    attendre $((${3:-20} * 10)) bash -c '[[ $(cat "$1") == *"$2" ]]' _ "$travail/$1.sortie" "$fin"
}
# Attend que la caisse se soit arrêtée d'elle-même (MAGASIN_ARRETER).
attendre_arret() {
    attendre 200 bash -c "[[ \$(cut -d' ' -f3 /proc/${CAISSE_PID[$1]}/stat) == T ]]"
}
# Ferme l'entrée de la caisse et attend sa fin (au plus $2 s) ; son statut dans STATUT.
finir() {
    local nomCaisse=$1 delai=${2:-120} pid=${CAISSE_PID[$1]} fd=${CAISSE_FD[$1]}
    exec {fd}>&-
    attendre $((delai * 10)) bash -c "! kill -0 $pid" || arreter "$pid"
    wait "$pid"
    STATUT=$?
    unset "CAISSE_PID[$nomCaisse]"
    echo "$STATUT" >"$travail/$nomCaisse.statut"
}
statutDe() { cat "$travail/$1.statut"; }

# --- Le grand livre d'un scénario de pannes : chaque cagnotte vaut celle du
# départ, plus les crédits que leur caisse n'a pas dits perdus, moins les
# déductions qu'elle a dites faites ; deux visites d'un même client qui se
# chevauchent ne déduisent pas toutes deux.
CATALOGUE=$'\t 101\t  1.00\t 1.00\t 10.00\n'
DEPART=$'1 0.00 0\n2 50.00 0\n3 0.00 0\n'
declare -A ATTENDU
preparer_dossier() {
    mkdir -p "$1/donnee"
    printf '%s' "$CATALOGUE" >"$1/donnee/articles.txt"
    printf '%s' "$DEPART" >"$1/donnee/client.txt"
    ATTENDU=([1]=0 [2]=50 [3]=0)
}
# compter CAISSE CLIENT CREDIT DEDUCTION
compter() {
    local caisse=$1 client=$2 credit=$3 deduction=$4
    # Une visite qui n'a pu enregistrer le dit : ni son crédit ni sa déduction.
    grep -q "Non enregistré : client $client, cagnotte" "$travail/$caisse.erreur" && return
    [[ $(statutDe "$caisse") == [03] ]] && grep -q "Au revoir !" "$travail/$caisse.sortie" ||
        return
    ATTENDU[$client]=$((ATTENDU[$client] + credit))
    if grep -q "Le montant a été déduit de votre cagnotte." "$travail/$caisse.sortie"; then
        ATTENDU[$client]=$((ATTENDU[$client] - deduction))
        DEDUCTIONS[$client]=$((${DEDUCTIONS[$client]:-0} + 1))
    fi
}
verifier_livre() {
    local scenario=$1 dossier=$2 attendu="" k
    for k in 1 2 3; do attendu+="$k ${ATTENDU[$k]}.00 0"$'\n'; done
    local lu
    lu=$(cat "$dossier/donnee/client.txt")$'\n'
    [[ $lu == "$attendu" ]] || ecart "$scenario : registre
$lu
attendu :
$attendu"
    for k in "${!DEDUCTIONS[@]}"; do
        ((DEDUCTIONS[$k] <= 1)) || ecart "$scenario : la cagnotte du client $k dépensée ${DEDUCTIONS[$k]} fois"
    done
    local reste
    reste=$(cd "$dossier/donnee" && ls -A | grep -vxE 'articles.txt|client.txt|\.verrou')
    [[ -z $reste ]] || ecart "$scenario : restés dans donnee/ : $reste"
}
raconter() {  # ce que chaque caisse du scénario a dit, pour le journal
    local c
    for c in "$@"; do
        echo "  $c : statut $(statutDe "$c") ; erreur : $(erreurDe "$c" | tr '\n' ' ')"
        grep -oE "déjà en visite|Le montant a été déduit de votre cagnotte|La cagnotte ne peut pas être déduite[^;]*|Enregistrement en attente" \
            "$travail/$c.sortie" | sort | uniq -c | sed 's/^/      /'
    done
}

# Les visites des scénarios de pannes : le client 2 (50.00) avec un budget de 5
# prend un article 101 (10.00, crédit 1.00) et paie les 5.00 de dépassement par sa
# cagnotte ; les clients 1 et 3 prennent un article et enregistrent.
VISITE_2="2\n2\n1\n5\n1000\n1000\n2\n101\n1\n"
PAYER_2="9\n1\n5\n"
achat() { printf '2\\n%s\\n0\\n1000\\n1000\\n2\\n101\\n1\\n9\\n' "$1"; }

# Une visite du client 2 essayée dans $2 : vrai si elle s'ouvre (elle prend alors
# son article et attend au menu), faux si le client est dit en visite ailleurs
# (elle finit).
essayer_visite_2() {
    local caisse=$1
    lancer "$caisse" "$2" "$MAGASIN"
    envoyer "$caisse" "2\n2\n"
    local i sortie
    for ((i = 0; i < 200; ++i)); do
        sortie=$(sortieDe "$caisse")
        if [[ $sortie == *"(1 pour Oui, 0 pour Non) : " ]]; then
            envoyer "$caisse" "1\n5\n1000\n1000\n2\n101\n1\n"
            attendre_invite "$caisse" "Vous choisissez: "
            return 0
        fi
        [[ $sortie == *"déjà en visite"*"valide : " ]] && break
        sleep 0.1
    done
    finir "$caisse" 10
    return 1
}

# Une visite du client 2 ouverte (V) et une sauvegarde du client 1 arrêtée avant
# d'écrire son fichier temporaire, le verrou des sauvegardes tenu (S), toutes deux
# sur le montage A.
ouvrir_visite_et_sauvegarde() {
    local dossier=$1
    lancer V "$ma/$dossier" "$MAGASIN"
    envoyer V "$VISITE_2"
    attendre_invite V "Vous choisissez: " || ecart "$dossier : la visite du client 2 ne s'ouvre pas"
    lancer S "$ma/$dossier" "$PANNE" MAGASIN_ARRETER=open:donnee/client.txt.tmp:1
    envoyer S "$(achat 1)"
    attendre_arret S || ecart "$dossier : la sauvegarde du client 1 ne s'arrête pas"
}

scenario_serveur_relance() {
    local d=relance
    preparer_dossier "$ma/$d"
    declare -gA DEDUCTIONS=()
    ouvrir_visite_et_sauvegarde "$d"
    journal "relance : serveur tué puis relancé, visite et sauvegarde ouvertes sur A"
    tuer_et_relancer_serveur || { ecart "relance : le serveur ne repart pas"; return; }
    # Sur B, une seconde caisse sur le même client, qui paie par la cagnotte, puis
    # une autre sauvegarde : le verrou des sauvegardes de S est perdu.
    if essayer_visite_2 W "$mb/$d"; then
        envoyer W "$PAYER_2"
        finir W
    fi
    lancer T "$mb/$d" "$MAGASIN"
    envoyer T "$(achat 3)"
    finir T
    kill -CONT "${CAISSE_PID[S]}"
    finir S
    envoyer V "$PAYER_2"
    finir V
    raconter V S W T
    compter V 2 1 5
    compter W 2 1 5
    compter S 1 1 0
    compter T 3 1 0
    verifier_livre relance "$mb/$d"
}

# Le réseau de A coupé $1 s pendant la visite V et la sauvegarde S : sur B, la
# visite du même client et une sauvegarde attendent ce que les verrous gardent.
scenario_coupure() {
    local duree=$1 d=coupure$1
    preparer_dossier "$ma/$d"
    declare -gA DEDUCTIONS=()
    ouvrir_visite_et_sauvegarde "$d"
    journal "coupure : réseau de A coupé $duree s, visite et sauvegarde ouvertes sur A"
    local debut=$SECONDS
    couper "$CLA"
    kill -CONT "${CAISSE_PID[S]}"
    # La sauvegarde de B attend le verrou que tient S.
    lancer T "$mb/$d" "$MAGASIN"
    envoyer T "$(achat 3)"
    # Une seconde visite du client 2 sur B : refusée tant que le serveur garde le
    # verrou de V ; essayée jusqu'à la fin de la coupure.
    local essai=0 entree=0
    while ((SECONDS - debut < duree - 5)) && ((entree == 0)); do
        essai=$((essai + 1))
        if essayer_visite_2 "W$essai" "$mb/$d"; then
            entree=$essai
        else
            sleep 2
        fi
    done
    while ((SECONDS - debut < duree)); do sleep 0.5; done
    retablir "$CLA"
    journal "coupure : réseau de A rétabli après $((SECONDS - debut)) s"
    # La visite de A se reprend une fois son client de nouveau joint.
    attendre 300 ls "$ma/" >/dev/null
    if ((entree > 0)); then
        envoyer "W$entree" "$PAYER_2"
        finir "W$entree"
    fi
    finir T
    finir S
    envoyer V "$PAYER_2"
    finir V
    local caisses=(V S T)
    ((entree > 0)) && caisses+=("W$entree")
    raconter "${caisses[@]}"
    compter V 2 1 5
    ((entree > 0)) && compter "W$entree" 2 1 5
    compter S 1 1 0
    compter T 3 1 0
    verifier_livre "coupure de $duree s" "$mb/$d"
    if ((duree < 30)); then
        ((entree == 0)) || ecart "coupure de $duree s : une seconde visite du client 2 a pu s'ouvrir sur B"
        [[ $(statutDe S) == 0 && $(statutDe T) == 0 ]] ||
            ecart "coupure de $duree s : une sauvegarde n'a pas abouti"
    fi
}

# --- Le déroulement.
journal "réseau : $SRV, $CLA, $CLB ; réglages $reglages"
preparer_reseau
creer_volume || { ecart "le volume ne se crée pas"; exit 1; }
monter "$CLA" "$ma" a || { ecart "le montage A échoue"; exit 1; }
monter "$CLB" "$mb" b || { ecart "le montage B échoue"; exit 1; }
journal "volume monté sur A ($ma) et B ($mb)"

mkdir "$ma/essais"
journal "les sessions qui se chevauchent des tests de bout en bout, réparties entre A et B"
TMPDIR=$ma/essais MAGASIN_DEUX_MONTAGES=$ma/essais:$mb/essais "$BOUT_EN_BOUT" --gtest_brief=1 \
    --gtest_filter='SessionsSimultanees.*:CaisseEnAttente.*' >"$travail/bout_en_bout.txt" 2>&1 ||
    ecart "sessions qui se chevauchent : $(grep -E '^\[  FAILED  \]' "$travail/bout_en_bout.txt")
$(grep -vE '^\[|Which is|^ ' "$travail/bout_en_bout.txt" | head -30)"
journal "le grand livre de douze caisses et d'un responsable, réparties entre A et B"
TMPDIR=$ma/essais MAGASIN_DEUX_MONTAGES=$ma/essais:$mb/essais "$ALEATOIRE" --gtest_brief=1 \
    --gtest_filter='SessionsSimultanees.LeGrandLivreTombeJuste' >"$travail/livre.txt" 2>&1 ||
    ecart "grand livre : $(grep -vE '^\[|^Running|^Note' "$travail/livre.txt" | head -40)"
journal "l'essai du paquet : magasin-essai-partage"
MAGASIN=$MAGASIN bash "$ESSAI" "$ma/essais" "$mb/essais" >"$travail/essai.txt" 2>&1 ||
    ecart "magasin-essai-partage : $(cat "$travail/essai.txt")"

scenario_serveur_relance
if [[ $coupures == oui ]]; then
    scenario_coupure 10
    scenario_coupure 60
fi

if ((ecarts > 0)); then
    journal "$ecarts écart(s)"
    exit 1
fi
journal "tout tient"
