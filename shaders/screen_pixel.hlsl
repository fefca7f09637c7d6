// A pixel byte as colour: red 17 x the high nibble, green 17 x the low nibble, no blue.
Texture2D mytexture : register(t0);
SamplerState mysampler : register(s0);

float4 main(float2 texcoord : TEXCOORD0) : SV_TARGET {
  float t = mytexture.Sample(mysampler, texcoord).x;
  // Rounded rather than truncated: the byte comes back exactly even where t * 255 lands a
  // hair below the whole number.
  uint b = (uint)(t * 255.0 + 0.5);
  uint hi = (b >> 4) & 0xF;
  uint lo = b & 0xF;
  float k = 0.06666667;  // 0x3D888889, the float nearest 1/15
  return float4(hi * k, lo * k, 0.0, 1.0);
}
