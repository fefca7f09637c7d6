// A notice band texel as colour: ink (1) or background (0), in the colours of notice_band.h,
// NoticeInkColour and NoticeBackgroundColour. Both have blue, which no pixel byte makes.
Texture2D mytexture : register(t0);
SamplerState mysampler : register(s0);

float4 main(float2 texcoord : TEXCOORD0) : SV_TARGET {
  float t = mytexture.Sample(mysampler, texcoord).x;
  float4 ink = float4(153.0 / 255.0, 221.0 / 255.0, 1.0, 1.0);       // 0x99DDFF
  float4 background = float4(0.0, 0.0, 64.0 / 255.0, 1.0);           // 0x000040
  // The texel is 0 or 1; Wine's compiler knows neither the ternary operator nor step.
  return lerp(background, ink, saturate(t * 2.0 - 0.5));
}
