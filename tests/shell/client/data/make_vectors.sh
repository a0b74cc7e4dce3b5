#!/usr/bin/env bash
# Regenerates cipher_vectors.tsv and digest_vectors.tsv with the openssl and md5sum
# commands, independently of the app's code. Each line: the plain text (as a JSON
# string, so blanks and non-ASCII survive), a tab, the expected output.
set -euo pipefail
cd "$(dirname "$0")"
key='0123456789ABCDEFFEDCBA9876543210'   # the tests' field-cipher key (not the service's)
keyhex=$(printf '%s' "$key" | od -An -tx1 | tr -d ' \n')

texts=(
  ''
  'a'
  '0123456789abcdef'
  '0123456789abcdefg'
  '13800138000'
  'e10adc3949ba59abbe56e057f20f883e'
  '步数上传'
  'a b+c&d=e%f'
  '{"2026-12-14":{"ds":"ZRT-370D9C01BAD9","hours":{"0930":120,"1000":88}}}'
)

: > cipher_vectors.tsv
for t in "${texts[@]}"; do
  hex=$(printf '%s' "$t" | openssl enc -aes-256-ecb -K "$keyhex" | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')
  printf '%s\t%s\n' "$(printf '%s' "$t" | python3 -c 'import json,sys; print(json.dumps(sys.stdin.read(), ensure_ascii=False))')" "$hex" >> cipher_vectors.tsv
done

: > digest_vectors.tsv
for t in 'a' '123456' 'abc' 'Passw0rd' '密码' 'a b+c&d=e%f'; do
  sum=$(printf '%s' "$t" | md5sum | cut -d' ' -f1)
  printf '%s\t%s\n' "$(printf '%s' "$t" | python3 -c 'import json,sys; print(json.dumps(sys.stdin.read(), ensure_ascii=False))')" "$sum" >> digest_vectors.tsv
done
