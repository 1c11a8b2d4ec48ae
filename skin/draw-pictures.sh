#!/usr/bin/env bash
# Draws every picture of the skin archive, and the program icon, with ImageMagick.
# Run from anywhere: bash skin/draw-pictures.sh. The output is deterministic (no time chunks),
# so drawing again changes a PNG only when its drawing here changed.
set -euo pipefail

cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# The palette: the title bar's blue, a warm red for prices and buying, gold for the lottery.
BLUE='#5093EE'; BLUE_HOT='#6FA8F5'; BLUE_DOWN='#3A76CC'; BLUE_PALE='#E6F0FD'
RED='#E8473C'; RED_HOT='#F76B5F'; RED_DOWN='#C0322A'
ORANGE='#FF7E33'; ORANGE_HOT='#FF9A5C'; ORANGE_DOWN='#D9621C'
GOLD='#FFC93C'; GOLD_DIM='#B9852A'
GRAY='#9A9A9A'; GRAY_LIGHT='#D2D2D2'; GRAY_PALE='#F3F4F6'; INK='#333333'
WHITE='#FFFFFF'

# save OUT convert-arguments...: runs convert and writes OUT as 8-bit RGBA without time stamps.
save() {
  local out=$1; shift
  mkdir -p "$(dirname "$out")"
  convert "$@" -strip -define png:exclude-chunks=date,time "PNG32:$out"
}

# A canvas of W x H, transparent.
canvas() { echo -size "$1x$2" xc:none; }

# button OUT W H FILL BORDER TEXT TEXTCOLOUR POINTSIZE: a rounded button with its caption.
button() {
  local out=$1 w=$2 h=$3 fill=$4 border=$5 text=$6 ink=$7 pt=$8
  save "$out" $(canvas "$w" "$h") \
    -fill "$fill" -stroke "$border" -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5 $((w - 1)).5,$((h - 1)).5 $((h / 2 - 2)),$((h / 2 - 2))" \
    -stroke none -fill "$ink" -font "$FONT" -pointsize "$pt" -gravity center -annotate +0+0 "$text"
}

# Filled buttons in one colour family: normal, hot (lighter), and optionally pushed (darker).
filled_pair() {  # PREFIX W H TEXT POINTSIZE COLOUR HOTCOLOUR
  button "$1_normal.png" "$2" "$3" "$6" "$6" "$4" "$WHITE" "$5"
  button "$1_press.png" "$2" "$3" "$7" "$7" "$4" "$WHITE" "$5"
}

# cross OUT SIZE INK [DISC]: a close cross, on a round disc when DISC is given.
cross() {
  local out=$1 s=$2 ink=$3 disc=${4:-none}
  local a=$((s / 4)) b=$((s - 1 - s / 4))
  save "$out" $(canvas "$s" "$s") \
    -fill "$disc" -stroke none -draw "circle $((s / 2)).0,$((s / 2)).0 $((s / 2)).0,0.5" \
    -stroke "$ink" -strokewidth 1.8 -draw "stroke-linecap round" \
    -draw "line $a,$a $b,$b" -draw "line $b,$a $a,$b"
}

# The close crosses of the white pages: grey, red when hot, on a red disc when pressed.
close_set() {  # FOLDER/PREFIX SIZE [with-pushed]
  cross "$1_normal.png" "$2" "$GRAY"
  cross "$1_press.png" "$2" "$RED"
  if [[ ${3:-} == pushed ]]; then cross "$1_pushed.png" "$2" "$WHITE" "$RED_DOWN"; fi
}

# polygon OUT W H INK POINTS: one filled polygon (arrows and triangles).
polygon() { save "$1" $(canvas "$2" "$3") -fill "$4" -stroke none -draw "polygon $5"; }

# card OUT ACCENT: the white 240x241 page behind a dialog, with a coloured top edge;
# further arguments are convert drawing operations for its emblem (the area above y=125).
card() {
  local out=$1 accent=$2; shift 2
  save "$out" $(canvas 240 241) \
    -fill "$WHITE" -stroke '#E3E6EA' -strokewidth 1 -draw "roundrectangle 0.5,0.5 239.5,240.5 10,10" \
    -stroke none -fill "$accent" -draw "roundrectangle 0,0 239,9 10,10" -draw "rectangle 0,5 239,8" \
    -fill "$WHITE" -draw "rectangle 0,9 239,12" \
    "$@"
}

# face_ops FILL MOOD: sets OPS to the emblem of the result pages, a round face, happy or sad.
face_ops() {
  OPS=(-fill "$1" -stroke '#E0A21B' -strokewidth 2 -draw "circle 120,70 120,28"
       -stroke none -fill "$INK" -draw "ellipse 105,60 5,7 0,360" -draw "ellipse 135,60 5,7 0,360")
  if [[ $2 == happy ]]; then
    OPS+=(-fill none -stroke "$INK" -strokewidth 3 -draw "stroke-linecap round" -draw "arc 97,62 143,98 20,160"
          -stroke none -fill '#FF8F8F' -draw "ellipse 96,80 6,4 0,360" -draw "ellipse 144,80 6,4 0,360")
  else
    OPS+=(-fill none -stroke "$INK" -strokewidth 3 -draw "stroke-linecap round" -draw "arc 102,84 138,112 200,340"
          -stroke none -fill '#6FB7FF' -draw "ellipse 136,76 3,5 0,360")
  fi
}

# spinner_ops CX CY R: sets OPS to eight dots round CX,CY, fading clockwise from the top.
spinner_ops() {
  local i x y
  OPS=(-stroke none)
  for i in 0 1 2 3 4 5 6 7; do
    read -r x y < <(awk -v cx="$1" -v cy="$2" -v r="$3" -v i="$i" \
      'BEGIN { a = i * 3.14159265 / 4; printf "%.1f %.1f\n", cx + r * sin(a), cy - r * cos(a) }')
    OPS+=(-fill "$(printf '#5093EE%02X' $((255 - i * 28)))" -draw "circle $x,$y $x,$(awk -v y="$y" 'BEGIN { print y + 4 }')")
  done
}

# ---------------------------------------------------------------------------------------------
# The veil: black at half opacity, stretched over the masks and along the web window's edge.
save linkmengchen.png -size 276x480 xc:'#00000080'

# ---------------------------------------------------------------------------------------------
# exit/: the exit confirmation page.
card exit/exitbg.png "$BLUE" \
  -fill "$BLUE_PALE" -stroke none -draw "circle 120,62 120,26" \
  -fill none -stroke "$BLUE" -strokewidth 5 -draw "stroke-linecap round" \
  -draw "arc 100,42 140,82 -60,240" -draw "line 120,36 120,62" \
  -stroke none -fill "$INK" -font "$FONT" -pointsize 15 -gravity north -annotate +0+106 "确定要退出吗？"
filled_pair exit/exitsure 100 30 "确定退出" 14 "$BLUE" "$BLUE_HOT"
button exit/exitcancle_normal.png 100 30 "$WHITE" "$BLUE" "取消" "$BLUE" 14
button exit/exitcancle_press.png 100 30 "$BLUE_PALE" "$BLUE_HOT" "取消" "$BLUE_DOWN" 14

# ---------------------------------------------------------------------------------------------
# lotteryres/: the lottery panel, its board and the three result pages.
save lotteryres/lottery_bk.png -size 384x441 gradient:'#6A5CF0-#4C8DEE' \
  -fill '#FFFFFF22' -stroke none \
  -draw "circle 40,60 40,20" -draw "circle 350,110 350,80" -draw "circle 20,300 20,270" \
  -draw "circle 370,400 370,350" \
  -fill "$GOLD" -stroke '#B86B00' -strokewidth 1 -font "$FONT" -pointsize 36 -gravity north \
  -annotate +0+34 "幸运大抽奖" \
  -stroke none -fill "$WHITE" -pointsize 13 -annotate +0+88 "浏览商品赢抽奖机会，话费好礼等你拿"
save lotteryres/lottery_bg.png $(canvas 289 264) \
  -fill '#FF9A2E' -stroke '#D96A00' -strokewidth 2 -draw "roundrectangle 1,1 287,262 18,18" \
  -fill '#FFB957' -stroke none -draw "roundrectangle 9,11 279,246 10,10" \
  -fill '#FFF4DC' \
  -draw "roundrectangle 13,16 98,88 8,8" -draw "roundrectangle 100,16 185,88 8,8" \
  -draw "roundrectangle 188,16 273,88 8,8" -draw "roundrectangle 188,92 273,164 8,8" \
  -draw "roundrectangle 188,167 273,239 8,8" -draw "roundrectangle 100,167 185,239 8,8" \
  -draw "roundrectangle 13,167 98,239 8,8" -draw "roundrectangle 13,92 98,164 8,8" \
  -fill '#FFE2A8' -draw "roundrectangle 100,92 185,164 8,8"
# Bulbs round the board's edge; the two pictures light alternate bulbs, so swapping them blinks.
lights() {  # OUT PARITY
  local ops=() i=0 x y
  for x in $(seq 8 23 280); do
    for y in 5 245; do ops+=(-fill "$([[ $(( (i + $2) % 2 )) == 0 ]] && echo "$GOLD" || echo '#FFFFFF')" -draw "circle $x,$y $x,$((y + 3))"); i=$((i + 1)); done
  done
  for y in $(seq 28 23 224); do
    for x in 4 281; do ops+=(-fill "$([[ $(( (i + $2) % 2 )) == 0 ]] && echo "$GOLD" || echo '#FFFFFF')" -draw "circle $x,$y $x,$((y + 3))"); i=$((i + 1)); done
  done
  save "$1" $(canvas 285 250) -stroke '#E08A00' -strokewidth 1 "${ops[@]}"
}
lights lotteryres/light_1.png 0
lights lotteryres/light_2.png 1
# The highlight that runs round the cells, and the gift that stands for a prize not yet loaded.
save lotteryres/prize_select.png $(canvas 86 73) \
  -fill '#FF4D4D33' -stroke '#FF3B30' -strokewidth 4 -draw "roundrectangle 2,2 83,70 9,9"
save lotteryres/prize_info.png $(canvas 65 53) \
  -fill '#FF6B6B' -stroke none -draw "rectangle 17,22 47,46" \
  -fill '#FF8A8A' -draw "rectangle 14,15 50,23" \
  -fill "$GOLD" -draw "rectangle 30,15 34,46" \
  -fill none -stroke "$GOLD" -strokewidth 3 -draw "ellipse 27,11 5,4 0,360" -draw "ellipse 37,11 5,4 0,360"
# The start button; its lower part is left plain for the remaining-chances label over it.
start_button() {  # OUT FILL EDGE TEXTCOLOUR
  save "$1" $(canvas 84 72) \
    -fill "$3" -stroke none -draw "roundrectangle 0,3 83,71 14,14" \
    -fill "$2" -draw "roundrectangle 0,0 83,67 14,14" \
    -fill '#FFFFFFD0' -draw "roundrectangle 8,49 75,62 6,6" \
    -fill "$4" -font "$FONT" -pointsize 20 -gravity north -annotate +0+12 "抽 奖"
}
start_button lotteryres/chick_start_normal.png "$RED" "$RED_DOWN" "$WHITE"
start_button lotteryres/chick_start_press.png "$RED_HOT" "$RED" "$WHITE"
start_button lotteryres/chick_start_disable.png '#C9C9C9' '#A9A9A9' '#F5F5F5'
cross lotteryres/close_normal.png 16 "$WHITE" '#FFFFFF40'
cross lotteryres/close_press.png 16 "$WHITE" '#FFFFFF90'
filled_pair lotteryres/again 160 30 "再抽一次" 14 "$ORANGE" "$ORANGE_HOT"
filled_pair lotteryres/ok 160 30 "确定" 14 "$ORANGE" "$ORANGE_HOT"
filled_pair lotteryres/continue 100 30 "继续抽奖" 14 "$ORANGE" "$ORANGE_HOT"
filled_pair lotteryres/exchange 100 30 "立即兑换" 14 "$RED" "$RED_HOT"
close_set lotteryres/wxcode_close 16 pushed
face_ops "$GOLD" happy
card lotteryres/happy.png "$ORANGE" "${OPS[@]}" \
  -stroke none -fill '#FF5A5A' -draw "rectangle 40,40 46,46" -fill "$BLUE" -draw "rectangle 190,36 196,42" \
  -fill '#3CC47C' -draw "rectangle 60,100 65,105" -fill "$ORANGE" -draw "rectangle 175,95 181,101"
face_ops '#FFE08A' sad
card lotteryres/unhappy.png "$GRAY" "${OPS[@]}"
card lotteryres/wxtips.png "$ORANGE" \
  -fill '#FFF1E6' -stroke none -draw "circle 120,70 120,30" \
  -fill "$ORANGE" -draw "roundrectangle 82,50 158,92 6,6" \
  -fill '#FFF1E6' -draw "circle 82,71 82,62" -draw "circle 158,71 158,62" \
  -stroke '#FFF1E6' -strokewidth 2 -draw "line 130,52 130,90" \
  -stroke none -fill "$WHITE" -font "$FONT" -pointsize 16 -gravity north -annotate -8+60 "0"

# ---------------------------------------------------------------------------------------------
# menu/: the entries of the drop-down menu, a plain caption that turns blue on a pale band.
menu_entry() {  # NAME TEXT
  save "menu/$1_normal.png" $(canvas 74 16) \
    -fill "$INK" -font "$FONT" -pointsize 12 -gravity center -annotate +0+0 "$2"
  save "menu/$1_press.png" $(canvas 74 16) \
    -fill "$BLUE_PALE" -draw "roundrectangle 0,0 73,15 4,4" \
    -fill "$BLUE" -font "$FONT" -pointsize 12 -gravity center -annotate +0+0 "$2"
}
menu_entry lotteryhistory "抽奖记录"
menu_entry exchangehistory "兑换记录"
menu_entry close "退出"
menu_entry Login "登录"

# ---------------------------------------------------------------------------------------------
# tradelark/: the goods catalogue and its detail.
banner() {  # OUT FROM TO
  save "$1" -size 368x46 gradient:"$2-$3" \
    -fill '#FFFFFF30' -stroke none -draw "circle 330,8 330,-22" -draw "circle 20,46 20,26" \
    -fill "$WHITE" -font "$FONT" -pointsize 20 -gravity west -annotate +16+0 "内部专享" \
    -pointsize 13 -annotate +128+1 "精选好物  限时特惠  扫码即买" \
    -fill "$GOLD" -draw "polygon 111,15 114,21 120,22 115,26 117,32 111,28 105,32 107,26 102,22 108,21"
}
banner tradelark/banner_normal.png '#FF6A3D' '#FF3D7F'
banner tradelark/banner_press.png '#FF8A5C' '#FF5C95'
# The buy button takes the right end of the price strip; the prices show through on the left.
buy() {  # OUT FILL
  save "$1" $(canvas 110 33) \
    -fill "$2" -stroke none -draw "roundrectangle 76,7 107,26 9,9" \
    -fill "$WHITE" -font "$FONT" -pointsize 11 -gravity east -annotate +7+0 "购买" \
    -fill '#EEEEEE' -draw "rectangle 0,32 109,32"
}
buy tradelark/buy_normal.png "$RED"
buy tradelark/buy_press.png "$RED_HOT"
close_set tradelark/close 16 pushed
save tradelark/curpage.png $(canvas 14 14) -fill "$BLUE" -stroke "$BLUE_DOWN" -strokewidth 1 -draw "circle 7,7 7,0.5"
# Paging arrows: first page (bar and arrow), previous, next; grey, blue when hot, pale when disabled.
for state in normal:"$GRAY" press:"$BLUE" disable:"$GRAY_LIGHT"; do
  name=${state%%:*} ink=${state#*:}
  save "tradelark/firstpage_$name.png" $(canvas 8 11) -fill "$ink" -stroke none \
    -draw "rectangle 0,0 1,10" -draw "polygon 8,0 8,11 2.5,5.5"
  polygon "tradelark/lastpage_$name.png" 6 11 "$ink" "6,0 6,11 0,5.5"
  polygon "tradelark/nextpage_$name.png" 6 10 "$ink" "0,0 0,10 6,5"
done
# A picture icon: mountains under a sun, on a pale tile.
save tradelark/imageloading.png -size 110x110 xc:"$GRAY_PALE" \
  -fill '#DADDE2' -stroke none -draw "polygon 22,72 45,42 62,64 72,52 90,72" -draw "circle 74,34 74,26" \
  -fill "$GRAY" -font "$FONT" -pointsize 12 -gravity south -annotate +0+14 "图片加载中"
spinner_ops 101 56 22
save tradelark/loading.png -size 202x144 xc:"$WHITE" "${OPS[@]}" \
  -fill "$GRAY" -font "$FONT" -pointsize 13 -gravity south -annotate +0+16 "正在加载商品…"
save tradelark/nointernet.png -size 202x144 xc:"$WHITE" \
  -fill "$GRAY_LIGHT" -stroke none \
  -draw "circle 86,56 86,38" -draw "circle 112,50 112,26" -draw "circle 132,62 132,48" \
  -draw "roundrectangle 66,56 148,78 11,11" \
  -stroke "$RED" -strokewidth 4 -draw "stroke-linecap round" -draw "line 96,46 124,70" -draw "line 124,46 96,70" \
  -stroke none -fill "$GRAY" -font "$FONT" -pointsize 13 -gravity south -annotate +0+16 "网络不给力，点击刷新"
save tradelark/nameflag.png $(canvas 30 20) \
  -fill "$RED" -stroke none -draw "polygon 0,2 30,2 25,10 30,18 0,18" \
  -fill "$WHITE" -font "$FONT" -pointsize 11 -gravity west -annotate +2+0 "热卖"
save tradelark/org_price.png -size 20x1 xc:"$GRAY"
save tradelark/QRCodeBord.png $(canvas 90 92) \
  -fill "$WHITE" -stroke '#D8DCE2' -strokewidth 1 -draw "roundrectangle 0.5,0.5 89.5,91.5 5,5" \
  -stroke none -fill "$GRAY" -font "$FONT" -pointsize 9 -gravity south -annotate +0+2 "扫码购买"
save tradelark/select.png $(canvas 110 110) -fill none -stroke "$BLUE" -strokewidth 2 -draw "rectangle 1,1 108,108"
save tradelark/selectnormal.png $(canvas 144 144) -fill none -stroke '#E4E6EA' -strokewidth 2 -draw "rectangle 1,1 142,142"

# ---------------------------------------------------------------------------------------------
# title/: the title bar's head picture, its ring, the two arrows and the two badges.
save title/head.png $(canvas 28 28) \
  -fill "$BLUE_PALE" -stroke none -draw "circle 14,14 14,0.5" \
  -fill '#A9C8F3' -draw "circle 14,11 14,5.5" -draw "ellipse 14,25 9,7 180,360"
save title/headfg.png $(canvas 28 28) -fill none -stroke "$WHITE" -strokewidth 2 -draw "circle 14,14 14,1"
save title/hide_normal.png $(canvas 12 6) -fill none -stroke '#D6E6FC' -strokewidth 1.6 -draw "polyline 1,5 6,1 11,5"
save title/hide_press.png $(canvas 12 6) -fill none -stroke "$WHITE" -strokewidth 2.2 -draw "polyline 1,5 6,1 11,5"
polygon title/list_normal.png 12 6 '#D6E6FC' "0,0 12,0 6,6"
polygon title/list_press.png 12 6 "$WHITE" "0,0 12,0 6,6"
badge() {  # OUT FILL TEXT
  save "$1" $(canvas 38 11) -fill "$2" -stroke none -draw "roundrectangle 0,0 37,10 5,5" \
    -fill "$WHITE" -font "$FONT" -pointsize 10 -gravity center -annotate +0+0 "$3"
}
badge title/话费正常.png '#FF9F1C' "话费"
badge title/话费经过.png '#FFC061' "话费"
badge title/抽奖正常.png '#FF5A6E' "抽奖"
badge title/抽奖经过.png '#FF8C9A' "抽奖"

# ---------------------------------------------------------------------------------------------
# webwnd/: the web window's back, reload and close buttons.
for state in normal:"$GRAY" press:"$BLUE"; do
  name=${state%%:*} ink=${state#*:}
  save "webwnd/goback_$name.png" $(canvas 15 14) -fill "$ink" -stroke none \
    -draw "polygon 0,7 7,0 7,14" -draw "rectangle 6,5 14,8"
  save "webwnd/refresh_$name.png" $(canvas 15 14) \
    -fill none -stroke "$ink" -strokewidth 2 -draw "arc 2,1 13,12 -30,270" \
    -stroke none -fill "$ink" -draw "polygon 9,0 15,3 10,7"
done
cross webwnd/web_close_normal.png 16 "$GRAY"
cross webwnd/web_close_press.png 16 "$RED"
cross webwnd/wxcode_close_pushed.png 16 "$WHITE" "$RED_DOWN"

# ---------------------------------------------------------------------------------------------
# wxlogon/: the QR-code login page.
GREEN='#1AAD5A'
corners=()
for c in "0,0 1,1" "143,0 -1,1" "0,143 1,-1" "143,143 -1,-1"; do
  read -r xy sxy <<<"$c"
  IFS=, read -r x y <<<"$xy"; IFS=, read -r sx sy <<<"$sxy"
  corners+=(-draw "rectangle $((sx > 0 ? x : x - 17)),$((sy > 0 ? y : y - 3)) $((sx > 0 ? x + 17 : x)),$((sy > 0 ? y + 3 : y))")
  corners+=(-draw "rectangle $((sx > 0 ? x : x - 3)),$((sy > 0 ? y : y - 17)) $((sx > 0 ? x + 3 : x)),$((sy > 0 ? y + 17 : y))")
done
save wxlogon/wxcodebord.png $(canvas 144 144) -fill "$GREEN" -stroke none "${corners[@]}"
spinner_ops 72 58 20
save wxlogon/wxcodewait.png -size 144x144 xc:"$GRAY_PALE" "${OPS[@]}" \
  -fill "$GRAY" -font "$FONT" -pointsize 12 -gravity south -annotate +0+22 "二维码加载中…"
state_strip() {  # OUT TEXT TEXTCOLOUR ICON-OPERATIONS...
  local out=$1 text=$2 ink=$3; shift 3
  save "$out" $(canvas 168 30) "$@" \
    -stroke none -fill "$ink" -font "$FONT" -pointsize 12 -gravity west -annotate +26+0 "$text"
}
state_strip wxlogon/wxcode_initstate.png "请使用微信扫一扫登录" "$INK" \
  -fill none -stroke "$GREEN" -strokewidth 2 -draw "roundrectangle 4,7 20,23 3,3" -draw "line 6,15 18,15"
state_strip wxlogon/wxcode_successstate.png "扫描成功，请在手机上确认" "$GREEN" \
  -fill "$GREEN" -stroke none -draw "circle 12,15 12,6" \
  -fill none -stroke "$WHITE" -strokewidth 2 -draw "polyline 8,15 11,18 16,11"
state_strip wxlogon/wxcode_canclestate.png "您已取消登录，请重新扫码" "$GRAY" \
  -fill "$GRAY" -stroke none -draw "circle 12,15 12,6" \
  -stroke "$WHITE" -strokewidth 2 -draw "line 9,12 15,18" -draw "line 15,12 9,18"
save wxlogon/wxlogintitle1.png $(canvas 115 18) \
  -fill "$GREEN" -stroke none -draw "ellipse 9,8 7,6 0,360" -draw "ellipse 15,11 6,5 0,360" \
  -fill "$INK" -font "$FONT" -pointsize 14 -gravity west -annotate +26+0 "微信扫码登录"
close_set wxlogon/wxcode_close 16 pushed

# ---------------------------------------------------------------------------------------------
# wxlogonerror/: the session-error page.
card wxlogonerror/logonerror_bg.png "$BLUE" \
  -fill "$BLUE_PALE" -stroke none -draw "circle 120,74 120,32" \
  -fill "$WHITE" -stroke "$BLUE" -strokewidth 4 -draw "circle 120,74 120,46" \
  -draw "stroke-linecap round" -draw "line 120,74 120,58" -draw "line 120,74 132,80"
filled_pair wxlogonerror/ok 160 30 "确定" 14 "$BLUE" "$BLUE_HOT"
close_set wxlogonerror/wxcode_close 16 pushed

# ---------------------------------------------------------------------------------------------
# The program icon (not in the archive): a shopping bag with a star on the title bar's blue.
save TradeLark.png $(canvas 48 48) \
  -fill "$BLUE" -stroke none -draw "roundrectangle 0,0 47,47 10,10" \
  -fill none -stroke "$WHITE" -strokewidth 2.5 -draw "arc 18,9 30,25 180,360" \
  -stroke none -fill "$WHITE" -draw "polygon 13,17 35,17 39,41 9,41" \
  -fill "$BLUE" -draw "circle 18,21 18,22.5" -draw "circle 30,21 30,22.5" \
  -fill "$GOLD" -draw "polygon 24,23 26.3,28 31.5,28.4 27.6,31.9 28.8,37 24,34.3 19.2,37 20.4,31.9 16.5,28.4 21.7,28"
